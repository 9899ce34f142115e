// The fixtures of the tests that run the P-CSCF process on a whole site:
// the README's example site booted by scripts/site, sipp as the UE and the
// S-CSCF running the scenarios of scripts/sipp.
#pragma once

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BcmSiteTestUtil.h"
#include "TorqSiteCallSipp.h"
#include "XdiConn.h"
#include "XdiVuvuzure.h"

namespace torqsite {

using bcmsite::ask;
using bcmsite::Site;
using bcmsite::sippOptions;
using bcmsite::slurp;
using torqsipp::file;

// The example site of scripts/torq-site.topo and .rows (TORQ_SITE_TOPO,
// TORQ_SITE_ROWS), the README's: its configuration store at the key the
// process opens (20481), its fixed segment keys and ports. A case may add
// topology lines and rows (mMoreTopo, mMoreRows) before it boots.
class TorqSite : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/torqsiteXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mRun = mDir + "/run";
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf '" + mDir + "'").c_str()), 0); }
  // The table answers a query on the server at host.
  static bool exists(const char* host, unsigned short port, const char* table) {
    char conn[] = "PROBE", h[16], u[] = "torq", p[] = "secret";
    snprintf(h, sizeof(h), "%s", host);
    if (xdiVuvuzureConnect(conn, h, port, u, p, uFalse) != xdiRtn_SUCCESS) return false;
    const bool ok = xdiVuvuzureSQLExecute(conn, "SELECT COUNT(*) FROM %s", table) == xdiRtn_SUCCESS;
    xdiVuvuzureDisconnect(conn);
    return ok;
  }
  // The example topology and rows with the case's additions, written to the
  // test's directory; the arguments of scripts/site that boot them, the
  // routing controller taking the rule of scripts/torq-site.nrcm.
  std::vector<std::string> mSiteArgs() {
    const std::string topo = mDir + "/site.topo", rows = mDir + "/site.rows";
    std::string example = slurp(TORQ_SITE_TOPO);
    for (const auto& p : mParams) {
      const std::string line = "\nparam " + p.first + " ";
      const size_t at = example.find(line);
      if (at == std::string::npos) {
        ADD_FAILURE() << "the example topology has no " << p.first;
        continue;
      }
      const size_t end = example.find('\n', at + 1);
      example.replace(at, end - at, line + p.second);
    }
    std::ofstream(topo) << example << mMoreTopo;
    std::ofstream(rows) << slurp(TORQ_SITE_ROWS) << mMoreRows;
    return {"-f", topo, "-k", "20481", "-d", mRun, "-b", BUILD_DIR, "--rows", rows, "--rules", "nrcm=" TORQ_SITE_NRCM};
  }
  // The value of one of the example topology's "param NAME VALUE" lines.
  static int param(const std::string& name) {
    std::istringstream in(slurp(TORQ_SITE_TOPO));
    for (std::string l; std::getline(in, l);)
      if (l.rfind("param " + name + " ", 0) == 0) return atoi(l.c_str() + 7 + name.size());
    return -1;
  }
  // sld says the process on host 1 is in service: its hub PrcInfo answered
  // and a frame heard from it since (within 60 s).
  bool mInService() const {
    for (int i = 0; i < 600; ++i) {
      if (ask(mRun, "sld", "served 1 0") == "ok in") return true;
      usleep(100000);
    }
    return false;
  }

  std::string mDir, mRun;
  std::string mMoreTopo, mMoreRows;  // what a case adds to the example site
  // Parameters of the example topology a case sets to other values (the
  // store keeps both lines of a parameter given twice, and the first is read).
  std::map<std::string, std::string> mParams;
};

// sipp as the UE ue1 (127.0.0.20:5080) and as the S-CSCF (127.0.0.30:5060,
// where the routing rule sends). The node takes 5060 (plain), 5070
// (terminating) and 5062 (protected: plain UDP here, no ESP).
constexpr const char kUe[] = "-i 127.0.0.20 -p 5080 ";
constexpr const char kScscf[] = "-i 127.0.0.30 -p 5060 ";
constexpr const char kPlain[] = "127.0.0.10:5060", kTerm[] = "127.0.0.10:5070", kProtected[] = "127.0.0.10:5062";

// The process on the example site, its cluster made active. The
// registrar's challenge carries the integrity and cipher keys, which must
// never reach the UE; the registrar must see this node's Path on the
// terminating port.
class TorqSiteRegister : public TorqSite {
 protected:
  // Boots the example site, starts the process and makes its cluster
  // active.
  void mBoot() {
    ASSERT_NO_FATAL_FAILURE(mBootSite());
    mLog = mDir + "/torq.log";
    ASSERT_NO_FATAL_FAILURE(mStartTorq(mLog));
    ASSERT_EQ(ask(mRun, "hamgr", "status 1 ACTIVE"), "ok 1");
    bool tookOver = false;
    for (int i = 0; i < 300 && !tookOver; ++i) {
      tookOver = slurp(mLog).find("@@@ STALBE BINDINGs:") != std::string::npos;
      if (!tookOver) usleep(100000);
    }
    ASSERT_TRUE(tookOver) << slurp(mLog);
  }
  // Boots the example site with the case's additions.
  void mBootSite() {
    mSite.reset(new Site(mSiteArgs()));
    ASSERT_TRUE(mSite->until("site ready")) << mSite->mSeen;
  }
  // Starts `torq -i 0` in the site's environment as the platform manager
  // would, its log at log (torqsipp::torqLogIni), and waits until its
  // distributor link is in service and it has registered with the HA
  // manager.
  void mStartTorq(const std::string& log) {
    std::ofstream(log + ".ini") << torqsipp::torqLogIni(log);
    setenv("QZ_LOG_LEVEL", (log + ".ini").c_str(), 1);
    setenv("TORQ_TEST_NO_RT", "1", 1);
    setenv("QZ_HOME", (mRun + "/qz").c_str(), 1);
    const std::string before = ask(mRun, "hamgr", "clients");
    mTorq.reset(new Site({"-i", "0"}, TORQ_EXE, SIGINT));
    ASSERT_TRUE(mInService()) << ask(mRun, "sld", "served") << slurp(log);
    // The distributor link can be in service before the process has
    // registered with the HA manager: a status sent then reaches nobody.
    std::string now = before;
    for (int i = 0; i < 200 && now == before; ++i) {
      now = ask(mRun, "hamgr", "clients");
      if (now == before) usleep(100000);
    }
    ASSERT_NE(now, before) << "the process did not register with the HA manager\n" << slurp(log);
  }
  void TearDown() override {
    mTorq.reset();
    mSite.reset();
    unsetenv("QZ_LOG_LEVEL");
    TorqSite::TearDown();
  }
  // The two sides of a flow run to their end: the waiting side started
  // first (the S-CSCF, or the UE when ueWaits), then the other. What each
  // received and sent in mToUe and mAtScscf.
  void mRunPair(const torqsipp::ScenarioFile& ue, const std::string& ueArgs, const torqsipp::ScenarioFile& scscf,
                const std::string& scscfArgs, bool ueWaits = false) {
    std::unique_ptr<torqsipp::Sipp> u, s;
    if (ueWaits) u.reset(new torqsipp::Sipp(mDir, "ue", ue, ueArgs));
    s.reset(new torqsipp::Sipp(mDir, "scscf", scscf, scscfArgs));
    if (!ueWaits) u.reset(new torqsipp::Sipp(mDir, "ue", ue, ueArgs));
    EXPECT_EQ(u->wait(), 0) << u->out() << u->messages() << slurp(mLog);
    EXPECT_EQ(s->wait(), 0) << s->out() << s->messages();
    mToUe = u->messages();
    mAtScscf = s->messages();
  }
  // The UE registers (with a security agreement when secAgree) under the
  // Call-ID given by cid (-cid_str ...): mVerify is the node's
  // Security-Server it got (for its later protected REGISTERs, "" without
  // an agreement), mPath the Path the S-CSCF got.
  void mRegister(bool secAgree, const std::string& cid = "") {
    mRunPair(file(secAgree ? "ue-register-secagree.xml" : "ue-register.xml"), cid + kUe + kPlain,
             file("scscf-register.xml"), kScscf);
    const size_t second = mAtScscf.find("REGISTER ", mAtScscf.find("REGISTER ") + 1);
    const auto path = torqsipp::headerValues(torqsipp::headOf(mAtScscf, "REGISTER ", second), "Path");
    ASSERT_EQ(path.size(), 1u) << mAtScscf;
    mPath = path[0];
    mVerify.clear();
    if (secAgree) {
      const auto ss = torqsipp::headerValues(torqsipp::headOf(mToUe, "SIP/2.0 401"), "Security-Server");
      ASSERT_EQ(ss.size(), 1u) << mToUe;
      mVerify = ss[0];
    }
  }
  // The UE's REGISTER with CSeq n and these expires under the Call-ID given
  // by cid, answered 200 by the S-CSCF (a refresh; the de-registration for
  // 0): on the protected port with the Security-Verify of the agreement
  // when there is one, else on the plain port.
  void mRegisterAgain(int n, int expires, const std::string& cid = "") {
    const bool sec = !mVerify.empty();
    mRunPair(file(sec ? "ue-reregister-secagree.xml" : "ue-reregister.xml"),
             cid + "-key reg_cseq " + std::to_string(n) + " -key expires " + std::to_string(expires) +
                 (sec ? " -key verify '" + mVerify + "' " : " ") + kUe + (sec ? kProtected : kPlain),
             file(expires == 0 ? "scscf-deregister.xml" : "scscf-reregister.xml"), kScscf);
  }
  // The head of the first message the UE received with this start line.
  std::string mUeGot(const std::string& startLine) const {
    const size_t at = mToUe.find(startLine);
    if (at == std::string::npos) return "";
    return mToUe.substr(at, mToUe.find("\r\n\r\n", at) - at);
  }
  // The challenge the UE got: the registrar's, without its keys.
  void mCheckChallenge() {
    const std::string c401 = mUeGot("SIP/2.0 401");
    ASSERT_FALSE(c401.empty()) << mToUe;
    EXPECT_NE(c401.find("AKAv1-MD5"), std::string::npos) << c401;
    EXPECT_NE(c401.find("nonce="), std::string::npos) << c401;
    for (const char* gone : {"ik=", "ck=", torqsipp::kIk, torqsipp::kCk})
      EXPECT_EQ(c401.find(gone), std::string::npos) << gone << " in " << c401;
  }
  // The S-CSCF got these REGISTERs (in these traces), each carrying this
  // node's Path: a token on the terminating port. Each is counted once: the
  // node sends a REGISTER again when the S-CSCF is slow to answer (a loaded
  // machine).
  static void sCheckPath(const std::string& atScscf, size_t registers) {
    const std::regex path("<sip:v01i00TERM[0-9a-f]+@127\\.0\\.0\\.10:5070;lr>");
    std::set<std::string> got;
    for (const std::string& m : torqsipp::tracedMessages(atScscf)) {
      const std::string head = torqsipp::headOf(m, "REGISTER ");
      if (m.find("message received") == std::string::npos || head.empty() || !got.insert(head).second) continue;
      const auto values = torqsipp::headerValues(head, "Path");
      EXPECT_TRUE(values.size() == 1 && std::regex_match(values[0], path)) << head;
    }
    EXPECT_EQ(got.size(), registers) << atScscf;
  }
  // The binding's row reached the shadow copy at registration and left it
  // at de-registration.
  void mCheckRowInsertedAndDeleted() {
    const std::regex insert("cmd=1 tbl=\"TBL_PREG_BINDING_1\" vcid=1 rowid=([0-9]+) ");
    std::smatch row;
    std::string shadow;
    bool deleted = false;
    for (int i = 0; i < 50 && !deleted; ++i) {
      shadow = slurp(mRun + "/dbrm0.rec");
      deleted = std::regex_search(shadow, row, insert) &&
                shadow.find("cmd=3 tbl=\"TBL_PREG_BINDING_1\" vcid=1 rowid=" + row[1].str() + " ",
                            static_cast<size_t>(row.position(0))) != std::string::npos;
      if (!deleted) usleep(100000);
    }
    EXPECT_TRUE(deleted) << shadow;
  }
  // The UE's scenario alone (nothing reaches a registrar), to the plain
  // port; sipp's exit status, what the UE received in mToUe.
  int mRunUe(const torqsipp::ScenarioFile& ueScenario, const std::string& more = "") {
    torqsipp::Sipp ue(mDir, "ue", ueScenario, more + kUe + kPlain);
    const int rc = ue.wait();
    mToUe = ue.messages();
    if (rc != 0) ADD_FAILURE() << ue.out() << mToUe << slurp(mLog);
    return rc;
  }
  // A scenario the case makes up (a request of its own), written to the
  // test's directory.
  torqsipp::ScenarioFile mWritten(const std::string& name, const std::string& text) const {
    std::ofstream(mDir + "/" + name) << text;
    return {mDir + "/" + name};
  }
  // Waits up to 10 s for text in the process's log after its first `from`
  // bytes; where it starts, npos when it did not come.
  size_t mWaitLog(const std::string& text, size_t from = 0) const {
    for (int i = 0; i < 100; ++i) {
      const size_t at = slurp(mLog).find(text, from);
      if (at != std::string::npos) return at;
      usleep(100000);
    }
    return std::string::npos;
  }
  // The messages a stand-in has received ("ok N"), -1 when it did not say.
  int mCount(const char* standin) const {
    const std::string a = ask(mRun, standin, "count");
    return a.rfind("ok ", 0) == 0 ? atoi(a.c_str() + 3) : -1;
  }
  // Nothing reaches any peer during a quiet period longer than the node's
  // query and policy timers.
  void mQuiet() {
    const auto heard = [&] {
      return std::vector<int>{mCount("nrcm0"), mCount("isdh0"), mCount("qmim0"),
                              mCount("cdrm0"), mCount("dbrm0"), mCount("mgfm0")};
    };
    const auto before = heard();
    usleep(6000000);
    EXPECT_EQ(heard(), before);
  }
  // SIGINT ends the process with status 0.
  // The subscription's Subscribed and Refreshed events have no handler
  // yet, and the gateway's answer to a call's subtract request is logged as
  // unhandled when it comes while the call still waits for its legs or its
  // policy session end (after the call is gone it is dropped as unknown):
  // those lines are shown, any other unhandled event fails.
  void mStop() {
    const std::string log = slurp(mLog);
    EXPECT_EQ(torqsipp::picWithoutHandler(log), "");
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
      if (l.find("unhandled event(") == std::string::npos) continue;
      if (l.find("Subscribed)") != std::string::npos || l.find("Refreshed)") != std::string::npos ||
          l.find("unhandled event(bcmAlgEvtId_rsSubTerm)") != std::string::npos)
        printf("known: %s\n", l.c_str());
      else
        ADD_FAILURE() << l;
    }
    const int st = mTorq->stop();
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
  }

  std::string mLog, mToUe, mAtScscf;
  std::string mPath, mVerify;  // of the UE's registration (mRegister)
  std::unique_ptr<Site> mSite, mTorq;
};

}  // namespace torqsite
