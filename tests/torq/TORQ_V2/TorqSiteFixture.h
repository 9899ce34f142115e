// The fixtures of the tests that run the P-CSCF process on a whole site:
// the site booted by scripts/site, sipp as the UE and the S-CSCF.
#pragma once

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BcmSiteTestUtil.h"
#include "TorqSiteSipp.h"
#include "XdiConn.h"
#include "XdiVuvuzure.h"

namespace torqsite {

using bcmsite::ask;
using bcmsite::ldInService;
using bcmsite::Site;
using bcmsite::sippOptions;
using bcmsite::slurp;

class TorqSite : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/torqsiteXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    const unsigned base = 0x5D000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8);
    for (unsigned i = 0; i < kKeys; ++i) mKeys[i] = static_cast<key_t>(base | i);
  }
  void TearDown() override {
    for (unsigned i = 0; i < kKeys; ++i) {
      const int shm = shmget(mKeys[i], 0, 0);
      if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
      const int sem = semget(mKeys[i], 0, 0);
      if (sem >= 0) semctl(sem, 0, IPC_RMID);
    }
    EXPECT_EQ(system(("rm -rf '" + mDir + "'").c_str()), 0);
  }
  // The table answers a query on the server at host.
  static bool exists(const char* host, unsigned short port, const char* table) {
    char conn[] = "PROBE", h[16], u[] = "torq", p[] = "secret";
    snprintf(h, sizeof(h), "%s", host);
    if (xdiVuvuzureConnect(conn, h, port, u, p, uFalse) != xdiRtn_SUCCESS) return false;
    const bool ok = xdiVuvuzureSQLExecute(conn, "SELECT COUNT(*) FROM %s", table) == xdiRtn_SUCCESS;
    xdiVuvuzureDisconnect(conn);
    return ok;
  }
  static constexpr unsigned kKeys = 14;  // 0 the store, the others the topology's
  key_t mKeys[kKeys];
  std::string mDir;
};

// REGISTER carried end to end: sipp plays the UE (127.0.0.20:5080) and the
// S-CSCF (127.0.0.30:5090), the routing controller routes to the S-CSCF.
// The node takes 5060 (plain), 5070 (terminating) and 5062 (protected:
// plain UDP here, no ESP). The registrar's challenge carries the integrity
// and cipher keys, which must never reach the UE; the registrar must see
// this node's Path on the terminating port; each run ends with the UE's
// de-registration.
class TorqSiteRegister : public TorqSite {
 protected:
  // Boots the site with the peers, starts the process and makes its cluster
  // active.
  void mBoot() {
    mKeys[0] = 20481;  // the store key the process opens
    const std::string topo = mDir + "/full.topo";
    bcmsite::writeFullTopo(topo, mKeys, "", torqsipp::peerBlocks(bkt::freePort(), mGateway), true);
    ASSERT_TRUE(torqsipp::addPeersToSubsystem(topo, mGateway)) << slurp(topo);
    const std::string rowsFile = mDir + "/site.rows";
    std::ofstream(rowsFile) << torqsipp::kSiteRows << mMoreRows;
    mRun = mDir + "/run";
    mSite.reset(new Site({"-f", topo, "-k", std::to_string(mKeys[0]), "-d", mRun, "-b", BUILD_DIR, "--rows", rowsFile,
                          "--sip", "127.0.0.10:5060", "--sip", "127.0.0.10:5070", "--sip", "127.0.0.10:5062"}));
    ASSERT_TRUE(mSite->until("site ready")) << mSite->mSeen;
    ASSERT_EQ(ask(mRun, "nrcm0", "rule tran route 127.0.0.30 5090 scscf.ims.test").rfind("ok", 0), 0u);
    mLog = mDir + "/torq.log";
    std::ofstream(mDir + "/log.ini") << "[TORQ_0]\nloglevel: LOG_INFO LOG_MIN LOG_MAJ LOG_CRIT\ndestmask: FILE\n"
                                        "destfile: " << mLog << "\nprocmask: APP LIBBK LIBHA LIBIPCA LIBCFG STK\n";
    setenv("QZ_LOG_LEVEL", (mDir + "/log.ini").c_str(), 1);
    setenv("TORQ_TEST_NO_RT", "1", 1);
    setenv("QZ_HOME", (mRun + "/qz").c_str(), 1);
    const std::string before = ask(mRun, "hamgr", "clients");
    mTorq.reset(new Site({"-i", "0"}, TORQ_EXE, SIGINT));
    ASSERT_TRUE(ldInService(mLog)) << slurp(mLog);
    // The distributor link can be in service before the process has
    // registered with the HA manager: a status sent then reaches nobody.
    std::string now = before;
    for (int i = 0; i < 100 && now == before; ++i) {
      now = ask(mRun, "hamgr", "clients");
      if (now == before) usleep(100000);
    }
    ASSERT_NE(now, before) << slurp(mLog);
    ASSERT_EQ(ask(mRun, "hamgr", "status 1 ACTIVE"), "ok 1");
    bool tookOver = false;
    for (int i = 0; i < 300 && !tookOver; ++i) {
      tookOver = slurp(mLog).find("@@@ STALBE BINDINGs:") != std::string::npos;
      if (!tookOver) usleep(100000);
    }
    ASSERT_TRUE(tookOver) << slurp(mLog);
  }
  void TearDown() override {
    mTorq.reset();
    mSite.reset();
    unsetenv("QZ_LOG_LEVEL");
    TorqSite::TearDown();
  }
  // The UE's and the S-CSCF's scenarios run to their end.
  void mRunSipp(const std::string& ueScenario, const std::string& scscfScenario = torqsipp::scscfScenario()) {
    torqsipp::Sipp scscf(mDir, "scscf", scscfScenario, "-i 127.0.0.30 -p 5090");
    torqsipp::Sipp ue(mDir, "ue", ueScenario, "-i 127.0.0.20 -p 5080 127.0.0.10:5060");
    EXPECT_EQ(ue.wait(), 0) << ue.out() << ue.messages() << slurp(mLog);
    EXPECT_EQ(scscf.wait(), 0) << scscf.out() << scscf.messages();
    mToUe = ue.messages();
    mAtScscf = scscf.messages();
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
  // Every REGISTER the S-CSCF got carries this node's Path: a token on the
  // terminating port.
  void mCheckPath(size_t registers) {
    const std::regex path("Path: *<sip:v01i00TERM[0-9a-f]+@127\\.0\\.0\\.10:5070;lr>");
    size_t withPath = 0;
    for (auto it = std::sregex_iterator(mAtScscf.begin(), mAtScscf.end(), path); it != std::sregex_iterator(); ++it)
      ++withPath;
    EXPECT_EQ(withPath, registers) << mAtScscf;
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
  // The UE's scenario alone (nothing reaches a registrar); sipp's exit
  // status, what the UE received in mToUe.
  int mRunUe(const std::string& ueScenario, const std::string& more = "") {
    torqsipp::Sipp ue(mDir, "ue", ueScenario, more + "-i 127.0.0.20 -p 5080 127.0.0.10:5060");
    const int rc = ue.wait();
    mToUe = ue.messages();
    if (rc != 0) ADD_FAILURE() << ue.out() << mToUe << slurp(mLog);
    return rc;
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
    EXPECT_EQ(log.find("Not Exist Pic Function"), std::string::npos) << log;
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

  std::string mRun, mLog, mToUe, mAtScscf;
  std::string mMoreRows;  // rows a test adds to the node's before mBoot
  bool mGateway = false;  // the media gateway on the site and the media ALG on
  std::unique_ptr<Site> mSite, mTorq;
};

}  // namespace torqsite
