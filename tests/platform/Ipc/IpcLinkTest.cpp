// The entity over real links on 127.0.0.1: an application and a relay
// entity built by ipcInit and the constructor against a site (store, HA,
// formatted segment), and a system manager played by the test on a raw
// socket. Start-up, the handshake, relay-channel registration and init
// complete, a routed send through the relay's link, the manager lost and
// back (reconnection after 5 s), and control messages a peer crafts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcAuth.h"
#include "IpcConfig.h"
#include "IpcTestUtil.h"
#include "IpcTrace.h"

using scfgtest::LogCapture;

namespace {

struct Seen {
  std::vector<IpcMsgHead> heads;
  std::vector<std::string> bodies;
  int complete = 0;
};
Seen g_app;
Seen g_relay;
std::vector<std::pair<int, int>> g_hostStates;

// What the monitors saw belongs to one case: every case starts with nothing
// seen, and an entity a failed case left is ended with it.
class IpcLink : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    if (g_IpcEntity != nullptr) ipcTerm();
    clear();
  }
  static void clear() {
    g_app = Seen();
    g_relay = Seen();
    g_hostStates.clear();
  }
};

void appUnknown(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  g_app.heads.push_back(m->mHead);
  g_app.bodies.emplace_back(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen);
}
void relayUnknown(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  g_relay.heads.push_back(m->mHead);
  g_relay.bodies.emplace_back(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen);
}
void appComplete(IpcEntity*) { ++g_app.complete; }

IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

// One peer link of the test's manager: bytes in, framed messages out.
struct Peer {
  bkt::Fd fd;
  std::string in;
  std::vector<std::string> msgs;  // whole messages, head in host order
  bool authed = false;
  xui32 src = 0;  // the address the peer authenticated with
};

// The system manager played by the test: accepts, authenticates every
// request, answers every -6 with a -7 that confirms its channel.
class FakeSm {
 public:
  bool listen(unsigned short port) {
    mListen.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    int on = 1;
    setsockopt(mListen.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(mListen.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(mListen.fd, 8) == 0;
  }
  void drop() {
    mPeers.clear();
    mListen.reset();
  }
  // Accepts, reads and answers what is there; never blocks.
  void serve() {
    if (mListen.ok()) {
      int c;
      while ((c = accept4(mListen.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
        mPeers.emplace_back();
        mPeers.back().fd.reset(c);
      }
    }
    for (Peer& p : mPeers) {
      char buf[4096];
      ssize_t n;
      while (p.fd.ok() && (n = read(p.fd.fd, buf, sizeof(buf))) > 0) p.in.append(buf, static_cast<size_t>(n));
      while (p.in.size() >= IPC_MSG_HEAD_LEN) {
        xui32 body = ipcConnCTCPHead(p.in.data());
        if (p.in.size() < IPC_MSG_HEAD_LEN + body) break;
        std::string m = p.in.substr(0, IPC_MSG_HEAD_LEN + body);
        p.in.erase(0, m.size());
        ipcConnNtoH(&m[0]);
        p.msgs.push_back(m);
        answer(p, m);
      }
    }
  }
  int count(IpcMsgID id) const {
    int n = 0;
    for (const Peer& p : mPeers)
      for (const std::string& m : p.msgs)
        if (reinterpret_cast<const IpcMsgHead*>(m.data())->mMsgID == id) ++n;
    return n;
  }
  // Sends a copy of a host-order message to the peer that authenticated as
  // `who`; false when no such peer is connected.
  bool sendTo(IpcPhysicalID who, const IpcMsg* msg) {
    for (Peer& p : mPeers) {
      if (!p.authed || p.src != who.value) continue;
      std::string copy(reinterpret_cast<const char*>(msg), IPC_MSG_HEAD_LEN + msg->mHead.mBodyLen);
      send(p, &copy[0], static_cast<xui32>(copy.size()));
      return true;
    }
    return false;
  }
  // The messages of that id from every peer, in order of arrival per peer.
  std::vector<std::string> all(IpcMsgID id) const {
    std::vector<std::string> out;
    for (const Peer& p : mPeers)
      for (const std::string& m : p.msgs)
        if (reinterpret_cast<const IpcMsgHead*>(m.data())->mMsgID == id) out.push_back(m);
    return out;
  }
  bool mConfirm = true;

 private:
  static xui32 ipcConnCTCPHead(const char* h) {
    xui32 v;
    memcpy(&v, h + 20, 4);
    return ntohl(v);
  }
  void send(Peer& p, char* msg, xui32 len) {
    ipcConnHtoN(msg);
    (void)!write(p.fd.fd, msg, len);
  }
  void answer(Peer& p, std::string& m) {
    IpcMsg* req = reinterpret_cast<IpcMsg*>(&m[0]);
    if (req->mHead.mMsgID == _IPC_MSG_ID_REQ_AUTH_) {
      alignas(8) char res[IPC_AUTH_RES_LEN];
      ipcAuthBuildRes(req, ipcAuthCheckReq(&m[0], static_cast<xui32>(m.size()), "sm"), res);
      send(p, res, IPC_AUTH_RES_LEN);
      p.authed = true;
      p.src = req->mHead.mSrcID.value;
    } else if (req->mHead.mMsgID == _IPC_MSG_ID_REQ_RDM_CHN_ && mConfirm) {
      IpcInternalReqRdmChnType rq;
      memcpy(&rq, req->mBody, sizeof(rq));
      alignas(8) char res[IPC_MSG_HEAD_LEN + sizeof(IpcInternalResRdmChnType)] = {};
      IpcMsg* r = reinterpret_cast<IpcMsg*>(res);
      r->mHead.mMsgID = _IPC_MSG_ID_RES_RDM_CHN_;
      r->mHead.mSrcID = req->mHead.mDestID;
      r->mHead.mDestID = req->mHead.mSrcID;
      r->mHead.mBodyLen = sizeof(IpcInternalResRdmChnType);
      IpcInternalResRdmChnType b{1, rq.mRdmChID, rq.mTmrID};
      memcpy(r->mBody, &b, sizeof(b));
      send(p, res, sizeof(res));
    }
  }
  bkt::Fd mListen;
  std::vector<Peer> mPeers;
};

std::string topoFor(unsigned short sm, unsigned short rd, unsigned short app) {
  return "host 1 @local subsys=1\n"
         "subsys 1 CSCF blocks=7\n"
         "block 1 ICSM maxinst=1 ports=" + std::to_string(sm) + "\n"
         "block 2 ICRD maxinst=1 ports=" + std::to_string(rd) + "\n"
         "block 7 TORQ maxinst=1 ports=" + std::to_string(app) + "\n"
         "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\n"
         "linkset 1 ipc-h1 1 0x4 127.0.0.2\n";
}

TEST_F(IpcLink, StartUpHandshakeCompleteSendAndManagerRestart) {
  BkWorld* w = bkTestMainWorld();
  unsigned short smPort = bkt::freePort(), rdPort = bkt::freePort(), appPort = bkt::freePort();
  ipctest::Site site;
  ASSERT_TRUE(site.start(topoFor(smPort, rdPort, appPort)));
  ASSERT_TRUE(site.startHamgr());
  ASSERT_TRUE(site.startIcsm()) << site.mIcsm.mReady;
  FakeSm sm;
  ASSERT_TRUE(sm.listen(smPort));

  // The relay: listens on its port, connects to the manager.
  IpcEntity* relay = new IpcEntity(w, "ICRD", 0, kNoRows, nullptr, IpcEntityChoice_IPCRDM, uFalse, 0, 4, 80, 1, 0, 0);
  ASSERT_EQ(relay->mIsValid, uTrue);
  relay->mUnknownMsgHandleFn = relayUnknown;
  // The application: valid before anything has connected.
  IpcInitOpt opt;
  ipcInitOptSetDefault(&opt);
  IpcEntity* app = nullptr;
  char blk[] = "TORQ";
  ASSERT_EQ(ipcInit(w, blk, 0, kNoRows, nullptr, &opt, IpcEntityChoice_App, &app), ipcRtn_SUCCESS);
  ASSERT_EQ(app, g_IpcEntity);
  EXPECT_EQ(app->mRdmConnMaxNum, 1);
  EXPECT_EQ(app->mIsComplete, uFalse);
  ASSERT_NE(app->mSmConn, nullptr);
  ipcSetUnknownMsgMon(appUnknown);
  ipcSetInitCompleteMon(appComplete);

  auto run = [&](const std::function<bool()>& pred, int ms) {
    return bkt::runUntil(w, [&] { sm.serve(); return pred(); }, ms);
  };
  ASSERT_TRUE(run([&] { return g_app.complete == 1; }, 5000));
  EXPECT_EQ(app->mSmConn->mIsConnected(), uTrue);
  EXPECT_GE(ipcUtilGetConnFd(app->mSmConn), 0);
  EXPECT_EQ(app->mRegRdmInfoOK[0], uTrue);
  EXPECT_GE(sm.count(_IPC_MSG_ID_REQ_AUTH_), 2);  // application and relay
  EXPECT_GE(sm.count(_IPC_MSG_ID_REQ_RDM_CHN_), 1);

  // A routed send to the relay block: through channel 0, head in host
  // order at the receiver, body untouched, source relay field 0.
  static IpcMsg m;
  for (int i = 0; i < 300; ++i) m.mBody[i] = static_cast<unsigned char>(i);
  int rdm = -1;
  m.mHead.mUserParm = 0x01020304;
  ASSERT_EQ(ipcSend2Phy(0x01950001, 300, ipcPhAddr(1, 2, 0), &rdm, &m), ipcRtn_SUCCESS);
  EXPECT_EQ(rdm, 0);
  ASSERT_TRUE(run([&] { return !g_relay.heads.empty(); }, 3000));
  EXPECT_EQ(g_relay.heads[0].mMsgID, 0x01950001u);
  EXPECT_EQ(g_relay.heads[0].mUserParm, 0x01020304u);
  EXPECT_EQ(g_relay.heads[0].mSrcID.value, ipcPhAddr(1, 7, 0, 0).value);
  EXPECT_EQ(g_relay.bodies[0], std::string(reinterpret_cast<char*>(m.mBody), 300));

  // The manager lost and back: the link reconnects after its 5 s timer,
  // authenticates and reports the channels again, whose confirmation finds
  // the entity complete. (The loss is reported while the link still counts
  // as connected, so the entity stays complete and the monitor is not
  // called a second time.)
  sm.drop();
  ASSERT_TRUE(run([&] { return app->mSmConn == nullptr || app->mSmConn->mIsConnected() != uTrue; }, 3000));
  ASSERT_TRUE(sm.listen(smPort));
  ASSERT_TRUE(run([&] { return sm.count(_IPC_MSG_ID_REQ_RDM_CHN_) > 0 &&
                                app->mSmConn != nullptr && app->mSmConn->mIsConnected() == uTrue &&
                                app->mRdmConnOkNum >= 3; }, 12000));
  EXPECT_EQ(app->mIsComplete, uTrue);
  EXPECT_EQ(g_app.complete, 1);

  EXPECT_EQ(ipcTerm(), ipcRtn_SUCCESS);
  EXPECT_EQ(g_IpcEntity, nullptr);
  delete relay;
  bkt::runFor(w, 20);
}

// The relay-channel reports the manager received, in order: timer id and
// state.
std::vector<std::pair<xui32, xui32>> reports(FakeSm& sm) {
  std::vector<std::pair<xui32, xui32>> out;
  for (const std::string& m : sm.all(_IPC_MSG_ID_REQ_RDM_CHN_)) {
    IpcInternalReqRdmChnType rq;
    memcpy(&rq, m.data() + IPC_MSG_HEAD_LEN, sizeof(rq));
    out.push_back({rq.mTmrID, rq.mState});
  }
  return out;
}

// A report the manager has not answered goes again every 5 s with the
// channel's state at that time. The relay is lost while the manager answers
// nothing: the loss report stays unanswered; the relay comes back and is
// reported connected; the loss report's next round must not tell the
// manager the channel is down again.
TEST_F(IpcLink, UnansweredReportGoesAgainWithTheStateOfNow) {
  BkWorld* w = bkTestMainWorld();
  unsigned short smPort = bkt::freePort(), rdPort = bkt::freePort(), appPort = bkt::freePort();
  ipctest::Site site;
  ASSERT_TRUE(site.start(topoFor(smPort, rdPort, appPort)));
  ASSERT_TRUE(site.startHamgr());
  ASSERT_TRUE(site.startIcsm()) << site.mIcsm.mReady;
  FakeSm sm;
  ASSERT_TRUE(sm.listen(smPort));
  auto newRelay = [&] {
    return new IpcEntity(w, "ICRD", 0, kNoRows, nullptr, IpcEntityChoice_IPCRDM, uFalse, 0, 4, 80, 1, 0, 0);
  };
  IpcEntity* relay = newRelay();
  IpcEntity* app = nullptr;
  char blk[] = "TORQ";
  ASSERT_EQ(ipcInit(w, blk, 0, kNoRows, nullptr, IpcEntityChoice_App, &app), ipcRtn_SUCCESS);
  auto run = [&](const std::function<bool()>& pred, int ms) {
    return bkt::runUntil(w, [&] { sm.serve(); return pred(); }, ms);
  };
  IpcConn* r0 = nullptr;
  auto up = [&] {
    IpcConn** p = nullptr;
    r0 = app->mRdmConnArray->mFind(0, &p, nullptr) == uTrue ? *p : nullptr;
    return r0 != nullptr && r0->mIsConnected() == uTrue;
  };
  ASSERT_TRUE(run([&] { return app->mIsComplete == uTrue && up(); }, 5000));

  sm.mConfirm = false;
  delete relay;
  relay = nullptr;
  xui32 lossTimer = 0;
  ASSERT_TRUE(run([&] {
    auto r = reports(sm);
    if (r.empty() || r.back().second == IpcConnState_CONNECTED) return false;
    lossTimer = r.back().first;
    return true;
  }, 3000));
  relay = newRelay();
  size_t back = 0;  // index of the report that the channel is connected again
  ASSERT_TRUE(run([&] {
    auto r = reports(sm);
    if (!up() || r.empty() || r.back().second != IpcConnState_CONNECTED) return false;
    back = r.size() - 1;
    return true;
  }, 12000));
  ASSERT_TRUE(run([&] {
    auto r = reports(sm);
    for (size_t i = back + 1; i < r.size(); ++i)
      if (r[i].first == lossTimer) return true;
    return false;
  }, 6000));
  auto r = reports(sm);
  for (size_t i = back + 1; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].second, static_cast<xui32>(IpcConnState_CONNECTED));
  }
  EXPECT_EQ(ipcTerm(), ipcRtn_SUCCESS);
  delete relay;
  bkt::runFor(w, 20);
}

void appHostState(IpcEntity*, xHostID h, IpcHostState st) { g_hostStates.push_back({h, st}); }

// The same site with icsm's network role as the manager: start-up to init
// complete, host-state registration and notices, a remote log level, and
// icsm killed and started again.
TEST_F(IpcLink, AgainstIcsmWithRestart) {
  BkWorld* w = bkTestMainWorld();
  unsigned short smPort = bkt::freePort(), rdPort = bkt::freePort(), appPort = bkt::freePort();
  ipctest::Site site;
  ASSERT_TRUE(site.start(topoFor(smPort, rdPort, appPort)));
  ASSERT_TRUE(site.startHamgr());
  ASSERT_TRUE(site.startIcsmNet()) << site.mIcsm.mReady;
  IpcEntity* relay = new IpcEntity(w, "ICRD", 0, kNoRows, nullptr, IpcEntityChoice_IPCRDM, uFalse, 0, 4, 80, 1, 0, 0);
  ASSERT_EQ(relay->mIsValid, uTrue);
  IpcEntity* app = nullptr;
  char blk[] = "TORQ";
  ASSERT_EQ(ipcInit(w, blk, 0, kNoRows, nullptr, IpcEntityChoice_App, &app), ipcRtn_SUCCESS);
  ipcSetInitCompleteMon(appComplete);
  ipcSetHostStateMon(appHostState);
  ipcSetUnknownMsgMon(appUnknown);
  auto run = [&](const std::function<bool()>& pred, int ms) { return bkt::runUntil(w, pred, ms); };
  auto icsm = [&](const std::string& c) { return site.mIcsm.cmd(c); };

  ASSERT_TRUE(run([&] { return g_app.complete == 1; }, 5000));
  // -15 was answered with -16 (own host AVAIL).
  ASSERT_TRUE(run([&] { return !g_hostStates.empty(); }, 3000));
  EXPECT_EQ(g_hostStates[0], std::make_pair(1, static_cast<int>(IpcHostState_AVAIL)));
  // -6: at the manager's handshake and, when the relay came up later, again.
  std::string n6 = icsm("count 4294967290");
  EXPECT_TRUE(n6 == "ok 1" || n6 == "ok 2") << n6;
  EXPECT_EQ(icsm("count 4294967281"), "ok 1");  // one -15
  EXPECT_EQ(icsm("ntf 1.7.0 5 DISCONN"), "ok");
  ASSERT_TRUE(run([&] { return g_hostStates.size() == 2; }, 3000));
  EXPECT_EQ(g_hostStates[1], std::make_pair(5, static_cast<int>(IpcHostState_DISCONN)));
  {
    LogCapture log(L_MIN);  // restores the levels the command changes
    EXPECT_EQ(icsm("setlog 1.7.0 +DEB1"), "ok");
    ASSERT_TRUE(run([&] { return (g_logLev & L_DEB1) != 0; }, 3000));
    bkt::runFor(w, 50);
    EXPECT_EQ(icsm("lastlog"), "ok 1");
  }
  // icsm killed: the link is lost; started again (the segment stays), the
  // application reconnects after its 5 s timer and registers again.
  size_t at = site.mIcsm.mReady.find("pid=");
  ASSERT_NE(at, std::string::npos);
  kill(static_cast<pid_t>(atoi(site.mIcsm.mReady.c_str() + at + 4)), SIGKILL);
  site.mIcsm.stop();
  ASSERT_TRUE(run([&] { return app->mSmConn == nullptr || app->mSmConn->mIsConnected() != uTrue; }, 3000));
  ASSERT_TRUE(site.startIcsmNet()) << site.mIcsm.mReady;
  ASSERT_TRUE(run([&] { return app->mSmConn != nullptr && app->mSmConn->mIsConnected() == uTrue && app->mRdmConnOkNum >= 3; },
                  12000));
  EXPECT_EQ(app->mIsComplete, uTrue);
  EXPECT_EQ(icsm("count 4294967290"), "ok 1");
  EXPECT_EQ(ipcTerm(), ipcRtn_SUCCESS);
  delete relay;
  bkt::runFor(w, 20);
}

// Control messages a peer crafts, read over the application's real link to
// its manager: a host-state notice whose state word lies outside the
// enumeration is dropped with a line and reaches no monitor; a trace-route
// request whose addresses have the longest texts is logged in full on its
// failure path (the address texts fill their whole buffers without
// overrunning them).
TEST_F(IpcLink, HostilePeerControlMessages) {
  BkWorld* w = bkTestMainWorld();
  unsigned short smPort = bkt::freePort(), rdPort = bkt::freePort(), appPort = bkt::freePort();
  ipctest::Site site;
  ASSERT_TRUE(site.start(topoFor(smPort, rdPort, appPort)));
  ASSERT_TRUE(site.startHamgr());
  ASSERT_TRUE(site.startIcsm()) << site.mIcsm.mReady;
  FakeSm sm;
  ASSERT_TRUE(sm.listen(smPort));
  IpcInitOpt opt;
  ipcInitOptSetDefault(&opt);
  IpcEntity* app = nullptr;
  char blk[] = "TORQ";
  ASSERT_EQ(ipcInit(w, blk, 0, kNoRows, nullptr, &opt, IpcEntityChoice_App, &app), ipcRtn_SUCCESS);
  ipcSetHostStateMon(appHostState);
  auto run = [&](const std::function<bool()>& pred, int ms) {
    return bkt::runUntil(w, [&] { sm.serve(); return pred(); }, ms);
  };
  ASSERT_TRUE(run([&] { return app->mSmConn != nullptr && app->mSmConn->mIsConnected() == uTrue; }, 5000));
  const IpcPhysicalID me = app->mMyPhID;

  static IpcMsg m;
  memset(&m, 0, sizeof(IpcMsgHead) + sizeof(IpcInternalReqTraceRteType));
  m.mHead.mMsgID = _IPC_MSG_ID_NTF_HOST_STATE_CHG_;
  m.mHead.mDestID.value = me.value;
  m.mHead.mBodyLen = sizeof(IpcInternalNtfHostStateChangeType);
  IpcInternalNtfHostStateChangeType* ntf = reinterpret_cast<IpcInternalNtfHostStateChangeType*>(m.mBody);
  ntf->mHostID = 3;
  {
    LogCapture log(L_MIN);
    for (xui32 bad : {6u, 8u, 0x80000000u, 0xFFFFFFFFu}) {
      ntf->mHostState = bad;
      ASSERT_TRUE(sm.sendTo(me, &m));
      const std::string line = "host(3) invalid state(" + std::to_string(bad) + "), dropped";
      EXPECT_TRUE(run([&] { return log.has(line); }, 3000)) << line;
    }
    EXPECT_TRUE(g_hostStates.empty());
  }
  ntf->mHostState = IpcHostState_UNAVAIL;  // the last valid state still passes
  ASSERT_TRUE(sm.sendTo(me, &m));
  ASSERT_TRUE(run([&] { return !g_hostStates.empty(); }, 3000));
  EXPECT_EQ(g_hostStates, (std::vector<std::pair<int, int>>{{3, static_cast<int>(IpcHostState_UNAVAIL)}}));

  // Addresses with the longest texts: virtual clusters with every field not
  // specified (73 characters each).
  constexpr xui32 LONG_SRC = 0x2FFFFFFF, LONG_NEXT = 0x3FFFFFFF, LONG_REQ = 0x4FFFFFFF;
  memset(&m, 0, sizeof(IpcMsgHead) + sizeof(IpcInternalReqTraceRteType));
  m.mHead.mMsgID = _IPC_MSG_ID_REQ_TRACE_RTE_;
  m.mHead.mSrcID.value = LONG_SRC;
  m.mHead.mDestID.value = me.value;
  m.mHead.mBodyLen = sizeof(IpcInternalReqTraceRteType);
  IpcInternalReqTraceRteType* req = reinterpret_cast<IpcInternalReqTraceRteType*>(m.mBody);
  req->mSrcID.value = LONG_REQ;
  IpcAddrID self, next;
  self.value = me.value;
  next.value = LONG_NEXT;
  ASSERT_EQ(ipcTraceAddDest(req, self), uTrue);
  ASSERT_EQ(ipcTraceAddDest(req, next), uTrue);
  {
    LogCapture log;
    ASSERT_TRUE(sm.sendTo(me, &m));
    ASSERT_TRUE(run([&] { return log.has("Trace Fail Message FAIL"); }, 3000)) << log.text();
    EXPECT_TRUE(log.has("srcID(choice(vir_clust_act) rdm(NotSpec) vclust(NotSpec) blk(255) inst(NotSpec))"));
    EXPECT_TRUE(log.has("ipcAppSend (choice(vir_clust_sby) rdm(NotSpec) vclust(NotSpec) blk(255) inst(NotSpec)) Fail"));
    EXPECT_TRUE(log.has("ipcAppSend (choice(vir_clust_all) rdm(NotSpec) vclust(NotSpec) blk(255) inst(NotSpec)) Fail"));
  }
  EXPECT_EQ(ipcTerm(), ipcRtn_SUCCESS);
  bkt::runFor(w, 20);
}

}  // namespace
