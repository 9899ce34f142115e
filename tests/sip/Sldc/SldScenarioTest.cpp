// End to end: sipp as the network, tools/sld as the distributor, and a
// responder behind the client in this process that answers every request
// with a 200 built as text (ACK ignored). plsm and hamgr give the site.
#include <strings.h>
#include <sys/wait.h>

#include "SldcTestUtil.h"

namespace sldctest {
namespace {

// The header lines of a SIP text whose name (full or compact) is one of names.
std::string linesNamed(const std::string& text, std::initializer_list<const char*> names) {
  std::string out;
  for (size_t p = text.find("\r\n"); p != std::string::npos;) {
    size_t q = text.find("\r\n", p + 2);
    if (q == std::string::npos || q == p + 2) break;
    std::string line = text.substr(p + 2, q - p - 2);
    p = q;
    size_t c = line.find(':');
    if (c == std::string::npos) continue;
    std::string name = line.substr(0, line.find_last_not_of(" \t", c - 1) + 1);
    for (const char* n : names)
      if (strcasecmp(name.c_str(), n) == 0) out += line + "\r\n";
  }
  return out;
}

struct Responder {
  unsigned mRequests = 0;
  unsigned mAnswered = 0;
  unsigned mSendFail = 0;
  std::vector<SldcEventType> mEvents;
};

// The 200 of a request: Via, From, To (tagged), Call-ID and CSeq kept.
std::string okFor(const std::string& req) {
  std::string to = linesNamed(req, {"To", "t"});
  if (to.find("tag=") == std::string::npos && to.size() >= 2) to.insert(to.size() - 2, ";tag=resp1");
  return "SIP/2.0 200 OK\r\n" + linesNamed(req, {"Via", "v"}) + linesNamed(req, {"From", "f"}) + to +
         linesNamed(req, {"Call-ID", "i"}) + linesNamed(req, {"CSeq"}) + "Content-Length: 0\r\n\r\n";
}

void respond(SldcEntity* ent, SldMsg* msg, void* user) {
  Responder* r = static_cast<Responder*>(user);
  if (sldRawInt(msg->mHead.mMsgType) != sldMsgTypeInSIPMsg) return;
  const SldInSIPMsg& in = msg->u.mInMsg;
  std::string text(in.mSIPMsg, in.mSIPMsgLen);
  if (text.rfind("SIP/2.0", 0) == 0) return;
  ++r->mRequests;
  if (text.rfind("ACK ", 0) == 0) return;
  static SldMsg out;
  memset(&out, 0, SLD_HEAD_LEN + SLD_OUT_SIP_FIX);
  std::string ok = okFor(text);
  out.mHead.mMsgType = sldMsgTypeOutSIPMsg;
  out.mHead.mSrc = {msg->mHead.mDest.mVC, msg->mHead.mDest.mInst};
  out.u.mOutMsg.mProt = in.mProt;
  out.u.mOutMsg.mIPver = in.mIPver;
  out.u.mOutMsg.mSrc = in.mDest;
  out.u.mOutMsg.mDest = in.mSrc;
  out.u.mOutMsg.mDSCP = 46;
  out.u.mOutMsg.mSIPMsgLen = static_cast<xui32>(ok.size());
  memcpy(out.u.mOutMsg.mSIPMsg, ok.data(), ok.size());
  if (sldcSend(ent, &out) == bkRtn_SUCCESS)
    ++r->mAnswered;
  else
    ++r->mSendFail;
}

void onResponderEvent(SldcEntity*, SldcEventType ev, void* user) { static_cast<Responder*>(user)->mEvents.push_back(ev); }

class SldScenario : public ::testing::Test {
 protected:
  void startSite(const std::vector<std::string>& sldExtra = {}) {
    ASSERT_TRUE(freePorts(2, &mHub, &mLpBase));
    mUdp = bkt::freePort();
    mTcp = bkt::freePort();
    std::string params =
        "param LDDH_PORT " + std::to_string(mHub) + "\nparam LDSH_PORT " + std::to_string(mLpBase) + "\n";
    ASSERT_TRUE(mSite.start(siteTopology(2, params)));
    ASSERT_TRUE(mSite.startHamgr());
    std::vector<std::string> args = {"-f", mSite.mTopo, "--udp", "127.0.0.1:" + std::to_string(mUdp), "--tcp",
                                     "127.0.0.1:" + std::to_string(mTcp)};
    args.insert(args.end(), sldExtra.begin(), sldExtra.end());
    ASSERT_TRUE(mSld.start(SLD_PATH, args, "sld ready")) << mSld.mReady;
    mWorld = bkTestMainWorld();
    SldcInitInfo info = pcscfInfo(mWorld, respond, onResponderEvent, &mResp);
    mClient = sldcInit(&info);
    ASSERT_NE(mClient, nullptr);
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(mWorld, &set), bkRtn_SUCCESS);
    mTick100 = set->mTTmEnt100Msec;
    bkSensorTimerDisable(mTick100->mSensorTimer);
    ASSERT_EQ(sldcConnect(mClient), bkRtn_SUCCESS);
    ASSERT_TRUE(bkt::runUntil(
        mWorld,
        [&] {
          return mClient->mFSState == sldcEventTypeInService && mClient->mLpConnected[0] == uTrue &&
                 mClient->mLpConnected[1] == uTrue;
        },
        10000));
    // Every answer is on its way once its PrcInfo line is out: take them in,
    // so that no later one restarts the watchdogs under a test.
    ASSERT_TRUE(mSld.waitLine("PRCINFO", 2));
    bkt::runFor(mWorld, 100);
  }

  void TearDown() override {
    delete mClient;
    mClient = nullptr;
    mSld.stop();
    mSite.stop();
  }

  // Runs sipp's uac scenario against the address; its exit status.
  int sipp(const char* transport, unsigned short port, int calls) {
    std::string target = "127.0.0.1:" + std::to_string(port);
    std::string m = std::to_string(calls);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(mDir.dir()) != 0) _exit(126);
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl("/usr/bin/sipp", "sipp", target.c_str(), "-sn", "uac", "-t", transport, "-i", "127.0.0.1", "-m",
            m.c_str(), "-r", "5", "-d", "10", "-nostdin", "-timeout", "30", "-timeout_error", nullptr);
      _exit(127);
    }
    int st = -1;
    bkt::runUntil(mWorld, [&] { return waitpid(pid, &st, WNOHANG) == pid; }, 60000);
    if (!WIFEXITED(st)) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    return WEXITSTATUS(st);
  }

  // sld's status line after SIGHUP.
  std::string status() {
    size_t before = mSld.count("sld status");
    kill(mSld.pid(), SIGHUP);
    EXPECT_TRUE(mSld.waitLine("sld status", before));
    std::vector<std::string> l = mSld.with("sld status");
    return l.empty() ? "" : l.back();
  }

  scfgtest::LogCapture mLog{L_MIN | L_WARN | L_INFO, LIBPS};
  hatest::Site mSite;
  scfgtest::ToolProc mSld;
  scfgtest::TempDir mDir;
  Responder mResp;
  BkWorld* mWorld = nullptr;
  SldcEntity* mClient = nullptr;
  BkTTmEntity* mTick100 = nullptr;
  unsigned short mHub = 0, mLpBase = 0, mUdp = 0, mTcp = 0;
};

TEST_F(SldScenario, SippCallsCompleteOverUdpAndTcp) {
  startSite();
  ASSERT_EQ(sipp("u1", mUdp, 3), 0);
  // INVITE, ACK and BYE of each call reached the responder.
  EXPECT_EQ(mResp.mRequests, 9u);
  EXPECT_EQ(mResp.mAnswered, 6u);
  ASSERT_EQ(sipp("t1", mTcp, 3), 0);
  EXPECT_EQ(mResp.mRequests, 18u);
  EXPECT_EQ(mResp.mAnswered, 12u);
  EXPECT_EQ(mResp.mSendFail, 0u);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
  EXPECT_NE(st.find(" links hub=1 lp=2"), std::string::npos) << st;
  EXPECT_NE(st.find(" out=12 "), std::string::npos) << st;
  EXPECT_EQ(mResp.mEvents, std::vector<SldcEventType>{sldcEventTypeInService});
}

TEST_F(SldScenario, LpLinkWithUnansweredWatchdogsIsReconnectedAndTheHubStays) {
  startSite({"--no-lp-watchdog-res"});
  auto runs = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) {
      mTick100->mUnitTickHandle();
      bkt::runFor(mWorld, 10);
    }
  };
  runs(11 + 10 + 10);
  EXPECT_EQ(mSld.count("LINK lp 0 open"), 1u);
  runs(10);
  ASSERT_TRUE(bkt::runUntil(
      mWorld,
      [&] {
        return mSld.count("LINK lp 0 open") == 2 && mSld.count("LINK lp 1 open") == 2 &&
               mClient->mLpConnected[0] == uTrue && mClient->mLpConnected[1] == uTrue;
      },
      10000))
      << mLog.text();
  EXPECT_EQ(mSld.count("LINK hub open"), 1u);
  EXPECT_EQ(mSld.count("LINK hub closed"), 0u);
  EXPECT_EQ(mResp.mEvents, std::vector<SldcEventType>{sldcEventTypeInService});
  EXPECT_EQ(mClient->mFSState, sldcEventTypeInService);
  // The new LP links carry SIP again.
  ASSERT_EQ(sipp("u1", mUdp, 1), 0);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

TEST_F(SldScenario, DroppedLinksComeBackAndOnlyTheHubMovesTheServiceState) {
  startSite();
  // SIGUSR2: the LP links go and come back, the service state stays.
  kill(mSld.pid(), SIGUSR2);
  // The client sees the loss and reconnects only while its world runs.
  ASSERT_TRUE(bkt::runUntil(
      mWorld,
      [&] {
        return mSld.count("LINK lp 0 open") == 2 && mSld.count("LINK lp 1 open") == 2 &&
               mClient->mLpConnected[0] == uTrue && mClient->mLpConnected[1] == uTrue;
      },
      10000));
  EXPECT_EQ(mResp.mEvents, std::vector<SldcEventType>{sldcEventTypeInService});
  // SIGUSR1: the hub goes: out of service, then in service after the answer.
  kill(mSld.pid(), SIGUSR1);
  ASSERT_TRUE(bkt::runUntil(
      mWorld, [&] { return mSld.count("LINK hub open") == 2 && mResp.mEvents.size() == 3; }, 10000));
  EXPECT_EQ(mResp.mEvents[1], sldcEventTypeOutOfService);
  EXPECT_EQ(mResp.mEvents[2], sldcEventTypeInService);
  ASSERT_EQ(sipp("t1", mTcp, 1), 0);
  std::string st = status();
  EXPECT_NE(st.find(" violations=0 "), std::string::npos) << st;
}

// sld's own view of the client, asked on its standard input: "linked" once
// the client's PrcInfos are answered, "in" only once the client has said
// something else after the hub's answer (its first watchdog, sent on the
// first tick of its 1 s timer), "linked" again after the hub is dropped
// and answered anew, until the next watchdog; unknown processes and
// commands are refused.
TEST_F(SldScenario, ServedIsInOnlyOnceTheClientSpokeAfterTheHubAnswer) {
  startSite();
  EXPECT_EQ(mSld.cmd("ping"), "ok");
  const std::string all = mSld.cmd("served");
  ASSERT_EQ(all.rfind("ok ", 0), 0u) << all;
  // The one served process: "<host>/<vc>/<inst>=<state>".
  unsigned host = 0, vc = 0, inst = 0;
  char state[16] = "";
  ASSERT_EQ(sscanf(all.c_str(), "ok %u/%u/%u=%15s", &host, &vc, &inst, state), 4) << all;
  EXPECT_STREQ(state, "linked");
  const std::string one = "served " + std::to_string(host) + " " + std::to_string(inst);
  EXPECT_EQ(mSld.cmd(one), "ok linked");
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      mTick100->mUnitTickHandle();
      bkt::runFor(mWorld, 10);
    }
  };
  ticks(9);
  EXPECT_EQ(mSld.cmd(one), "ok linked");  // no tick of the 1 s timer yet
  ticks(2);
  std::string now;
  for (int i = 0; i < 50 && (now = mSld.cmd(one)) != "ok in"; ++i) bkt::runFor(mWorld, 20);
  EXPECT_EQ(now, "ok in");
  EXPECT_EQ(mSld.cmd("served"), "ok " + std::to_string(host) + "/" + std::to_string(vc) + "/" +
                                    std::to_string(inst) + "=in");

  kill(mSld.pid(), SIGUSR1);
  ASSERT_TRUE(bkt::runUntil(
      mWorld, [&] { return mSld.count("LINK hub open") == 2 && mResp.mEvents.size() == 3; }, 10000));
  bkt::runFor(mWorld, 100);
  EXPECT_EQ(mSld.cmd(one), "ok linked");
  ticks(11);
  for (int i = 0; i < 50 && (now = mSld.cmd(one)) != "ok in"; ++i) bkt::runFor(mWorld, 20);
  EXPECT_EQ(now, "ok in");

  EXPECT_EQ(mSld.cmd("served " + std::to_string(host) + " 99").rfind("err no served process", 0), 0u);
  EXPECT_EQ(mSld.cmd("served 1").rfind("err usage", 0), 0u);
  EXPECT_EQ(mSld.cmd("what"), "err unknown command what");
}

}  // namespace
}  // namespace sldctest
