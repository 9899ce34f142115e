// A one-host site of processes on 127.0.0.1: plsm, hamgr, icsm (network
// role) and two icrd relays, with two application entities in this
// process. Init complete through real relays, sends from one application
// to the other through a relay (also the largest message, and to a virtual
// server and an active cluster), a relay killed
// and started again, a trace route there and back, a wrong access value,
// and garbage control bodies
// thrown at a relay.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcAuth.h"
#include "IpcDest.h"
#include "IpcTestUtil.h"
#include "IpcTrace.h"

namespace {

struct Inbox {
  std::vector<IpcMsgHead> heads;
  std::vector<std::string> bodies;
  int complete = 0;
};
Inbox g_a, g_b;
void keep(Inbox* in, IpcMsg* m) {
  in->heads.push_back(m->mHead);
  in->bodies.emplace_back(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen);
}
void aMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) { keep(&g_a, m); }
void bMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) { keep(&g_b, m); }
void aDone(IpcEntity*) { ++g_a.complete; }
void bDone(IpcEntity*) { ++g_b.complete; }
IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

pid_t pidOf(const std::string& ready) {
  size_t at = ready.find("pid=");
  return at == std::string::npos ? 0 : static_cast<pid_t>(atoi(ready.c_str() + at + 4));
}

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    g_a = Inbox();
    g_b = Inbox();
    mWorld = bkTestMainWorld();
    unsigned short sm = bkt::freePort(), rd = ipctest::portPair(), app = ipctest::portPair();
    ASSERT_NE(rd, 0);
    ASSERT_NE(app, 0);
    mRdPort = rd;
    std::string topo = ipctest::oneHostSiteTopo(sm, rd, app) + "vserver 1 vs-a 1 subsys=1\n"
                       "vcluster 1 vc-cscf type=ACT_STBY vservers=1\n";
    ASSERT_TRUE(mSite.start(topo));
    ASSERT_TRUE(mSite.startHamgr());
    ASSERT_EQ(mSite.mHa.mHamgr.cmd("status 1 ACTIVE").rfind("ok", 0), 0u);
    ASSERT_TRUE(mSite.startIcsmNet()) << mSite.mIcsm.mReady;
    for (int c = 0; c < 2; ++c) ASSERT_TRUE(startRelay(c));
    char blk[] = "TORQ";
    ASSERT_EQ(ipcInit(mWorld, blk, 0, kNoRows, nullptr, IpcEntityChoice_App, &mA), ipcRtn_SUCCESS);
    // The shared send buffer starts zeroed: a field no sender sets (the user
    // parameter) never carries stale heap bytes to a peer.
    ASSERT_NE(g_IpcMsg, nullptr);
    EXPECT_EQ(g_IpcMsg->mHead.mUserParm, 0u);
    EXPECT_EQ(g_IpcMsg->mHead.mSeqNum | g_IpcMsg->mHead.mBodyLen, 0u);
    EXPECT_EQ(g_IpcMsg->mBody[0] | g_IpcMsg->mBody[2000] | g_IpcMsg->mBody[4000], 0);
    ipcSetUnknownMsgMon(aMsg);
    ipcSetInitCompleteMon(aDone);
    mB = new IpcEntity(mWorld, "TORQ", 1, kNoRows, nullptr, IpcEntityChoice_App, uFalse, 0, 1, 4, 1, 655360, 655360);
    ASSERT_EQ(mB->mIsValid, uTrue);
    mB->mUnknownMsgHandleFn = bMsg;
    mB->mNotifyInitCompleteFn = bDone;
  }
  void TearDown() override {
    if (mA != nullptr) ipcTerm(mA);
    delete mB;
    bkt::runFor(mWorld, 20);
    for (auto& r : mRelay) r.stop();
    mSite.stop();
  }
  bool startRelay(int c) {
    return mRelay[c].start(ICRD_PATH, {"-i", std::to_string(c), "-k", std::to_string(mSite.mHa.mKeys.plsm())},
                           "icrd ready");
  }
  bool run(const std::function<bool()>& pred, int ms) { return bkt::runUntil(mWorld, pred, ms); }
  // Init complete needs only some relay confirmations: a relay link may
  // still be coming up, or the manager may not yet have recorded the other
  // application on it. The tests pick whichever relay the rotation gives,
  // so they wait until both applications reach each other through both.
  bool bothRelaysCarry() {
    for (xui32 c = 0; c < 2; ++c)
      for (IpcEntity* from : {mA, mB}) {
        IpcConn** p = nullptr;
        if (from->mRdmConnArray->mFind(c, &p, nullptr) != uTrue || *p == nullptr || (*p)->mIsConnected() != uTrue)
          return false;
        IpcPhysicalID to = ipcPhAddr(1, 7, from == mA ? 1 : 0);
        if (ipcUtilIsDestOK(from, to, c, nullptr, nullptr, nullptr) != uTrue) return false;
      }
    return true;
  }

  ipctest::Site mSite;
  scfgtest::ToolProc mRelay[2];
  BkWorld* mWorld = nullptr;
  IpcEntity* mA = nullptr;
  IpcEntity* mB = nullptr;
  unsigned short mRdPort = 0;
};

TEST_F(Scenario, CompleteSendsAndRelayRestart) {
  ASSERT_TRUE(run([&] { return g_a.complete == 1 && g_b.complete == 1 && bothRelaysCarry(); }, 8000));
  EXPECT_EQ(mA->mRdmConnMaxNum, 2);
  // A to B through a relay: head in host order, body untouched, source
  // relay field the channel the message came through.
  static IpcMsg m;
  std::mt19937 rnd(7);
  for (xui32 i = 0; i < IPC_MSG_TCP_BODY_MAX; ++i) m.mBody[i] = static_cast<unsigned char>(rnd());
  m.mHead.mUserParm = 0xCAFEF00D;
  int rdm = -1;
  ASSERT_EQ(ipcSend2Phy(0x01950007, 1000, ipcPhAddr(1, 7, 1), &rdm, &m, 11), ipcRtn_SUCCESS);
  ASSERT_TRUE(rdm == 0 || rdm == 1) << rdm;
  int rdm2 = -1;
  ASSERT_EQ(ipcSend2Phy(0x01950008, static_cast<xui16>(IPC_MSG_TCP_BODY_MAX), ipcPhAddr(1, 7, 1), &rdm2, &m),
            ipcRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return g_b.heads.size() == 2; }, 5000));
  // The two may come through different relays: match them by id.
  size_t i7 = g_b.heads[0].mMsgID == 0x01950007u ? 0 : 1, i8 = 1 - i7;
  EXPECT_EQ(g_b.heads[i7].mMsgID, 0x01950007u);
  EXPECT_EQ(g_b.heads[i7].mSeqNum, 11u);
  EXPECT_EQ(g_b.heads[i7].mUserParm, 0xCAFEF00Du);
  EXPECT_EQ(g_b.heads[i7].mSrcID.value, ipcPhAddr(1, 7, 0, static_cast<xui32>(rdm)).value);
  EXPECT_TRUE(g_b.bodies[i7] == std::string(reinterpret_cast<char*>(m.mBody), 1000));
  EXPECT_EQ(g_b.heads[i8].mMsgID, 0x01950008u);
  EXPECT_EQ(g_b.heads[i8].mBodyLen, IPC_MSG_TCP_BODY_MAX);
  EXPECT_EQ(g_b.heads[i8].mSrcID.value, ipcPhAddr(1, 7, 0, static_cast<xui32>(rdm2)).value);
  EXPECT_TRUE(g_b.bodies[i8] == std::string(reinterpret_cast<char*>(m.mBody), IPC_MSG_TCP_BODY_MAX));
  // B answers A by its source address.
  ASSERT_EQ(ipcSend2Phy(0x02950007, 4, ipcPhAddr(1, 7, 0), &rdm, &m, 0, mB), ipcRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return g_a.heads.size() == 1; }, 5000));
  EXPECT_EQ(g_a.heads[0].mSrcID.value & 0xFFFFFF, ipcPhAddr(1, 7, 1).value & 0xFFFFFF);

  // Relay 1 killed and started again: A reconnects to it after 5 s and
  // reports the channel again; sends keep working meanwhile.
  kill(pidOf(mRelay[1].mReady), SIGKILL);
  mRelay[1].stop();
  IpcConn* r1 = nullptr;
  ASSERT_TRUE(run([&] {
    IpcConn** p = nullptr;
    if (mA->mRdmConnArray->mFind(1, &p, nullptr) == uTrue) r1 = *p;
    return r1 != nullptr && r1->mIsConnected() != uTrue;
  }, 3000));
  EXPECT_EQ(mA->mIsComplete, uTrue);  // one relay loss keeps it complete
  ASSERT_TRUE(startRelay(1));
  ASSERT_TRUE(run([&] { return r1->mIsConnected() == uTrue; }, 12000));
  ASSERT_EQ(ipcSend2Phy(0x01950009, 8, ipcPhAddr(1, 7, 1), &rdm, &m), ipcRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return g_b.heads.size() == 3; }, 5000));
  EXPECT_EQ(mA->mIsComplete, uTrue);
}

// Virtual-server and active-cluster sends from A reach B through a relay
// with the addresses as sent (the source's relay field set to the channel
// used) and the body untouched.
TEST_F(Scenario, VirtualServerAndClusterSends) {
  ASSERT_TRUE(run([&] { return g_a.complete == 1 && g_b.complete == 1 && bothRelaysCarry(); }, 8000));
  static IpcMsg m;
  memcpy(m.mBody, "virtual", 7);
  // A virtual address of block 7 (TORQ) with the relay field not given.
  auto virt = [](xui32 choice, xui32 id, xui32 inst) {
    return choice << 28 | IPC_ADDR_RDM_NOT_SPEC << 24 | id << 16 | 7u << 8 | inst;
  };
  IpcVirServerID vs, vsSrc;
  vs.value = virt(IpcAddrChoice_VirServer, 1, 1);
  vsSrc.value = virt(IpcAddrChoice_VirServer, 1, 0);
  IpcVirClustID vc, vcSrc;
  vc.value = virt(IpcAddrChoice_VirClustAct, 1, 1);
  vcSrc.value = virt(IpcAddrChoice_VirClustAct, 1, 0);
  int rdmVs = -1, rdmVc = -1;
  ASSERT_EQ(ipcSend2VS(0x01950011, 7, vs, vsSrc, &rdmVs, &m), ipcRtn_SUCCESS);
  ASSERT_EQ(ipcSend2VC(0x01950012, 7, vc, vcSrc, &rdmVc, &m), ipcRtn_SUCCESS);
  ASSERT_TRUE(rdmVs == 0 || rdmVs == 1) << rdmVs;
  ASSERT_TRUE(rdmVc == 0 || rdmVc == 1) << rdmVc;
  ASSERT_TRUE(run([&] { return g_b.heads.size() == 2; }, 5000));
  size_t iVs = g_b.heads[0].mMsgID == 0x01950011u ? 0 : 1, iVc = 1 - iVs;
  IpcVirServerID wantVs = vsSrc;
  wantVs.mRdmID = static_cast<xui32>(rdmVs);
  IpcVirClustID wantVc = vcSrc;
  wantVc.mRdmID = static_cast<xui32>(rdmVc);
  EXPECT_EQ(g_b.heads[iVs].mMsgID, 0x01950011u);
  EXPECT_EQ(g_b.heads[iVs].mDestID.value, vs.value);
  EXPECT_EQ(g_b.heads[iVs].mSrcID.value, wantVs.value);
  EXPECT_EQ(g_b.bodies[iVs], "virtual");
  EXPECT_EQ(g_b.heads[iVc].mMsgID, 0x01950012u);
  EXPECT_EQ(g_b.heads[iVc].mDestID.value, vc.value);
  EXPECT_EQ(g_b.heads[iVc].mSrcID.value, wantVc.value);
  EXPECT_EQ(g_b.bodies[iVc], "virtual");
  EXPECT_TRUE(g_a.heads.empty());  // A's own instance is not a receiver
}

// A trace route from A to B and back, over real links through the relays:
// each relay passes it on and records its hop, B turns it back to A, and
// A, where it ends, hands it to its unknown-message monitor with the whole
// history. Every hop that forwards reports its progress to the sender it
// got the request from.
TEST_F(Scenario, TraceRouteThroughRelays) {
  ASSERT_TRUE(run([&] { return g_a.complete == 1 && g_b.complete == 1 && bothRelaysCarry(); }, 8000));
  static IpcMsg m;
  memset(&m, 0, sizeof(m));
  m.mHead.mMsgID = _IPC_MSG_ID_REQ_TRACE_RTE_;
  m.mHead.mSrcID.value = mA->mMyPhID.value;
  m.mHead.mDestID.value = ipcPhAddr(1, 7, 1).value;
  m.mHead.mBodyLen = sizeof(IpcInternalReqTraceRteType);
  auto* req = reinterpret_cast<IpcInternalReqTraceRteType*>(m.mBody);
  req->mSrcID.value = mA->mMyPhID.value;
  req->mNeedProgressReport = 1;
  IpcAddrID toB;
  toB.value = ipcPhAddr(1, 7, 1).value;
  ASSERT_EQ(ipcTraceAddDest(req, toB), uTrue);
  req->mUserData = 0x5EEDF00D;
  int rdm = -1;
  ASSERT_EQ(ipcSend(&m, &rdm, nullptr, mA), ipcRtn_SUCCESS);
  ASSERT_TRUE(rdm == 0 || rdm == 1) << rdm;

  auto count = [](const Inbox& in, IpcMsgID id) {
    size_t n = 0;
    for (auto& h : in.heads) n += h.mMsgID == id ? 1 : 0;
    return n;
  };
  // A: the ended request and two progress reports (first relay, B); B: one
  // progress report (the relay that carried its answer back).
  ASSERT_TRUE(run([&] {
    return count(g_a, _IPC_MSG_ID_REQ_TRACE_RTE_) == 1 && count(g_a, _IPC_MSG_ID_RES_TRACE_RTE_) == 2 &&
           count(g_b, _IPC_MSG_ID_RES_TRACE_RTE_) == 1;
  }, 5000));
  bkt::runFor(mWorld, 200);
  EXPECT_EQ(count(g_b, _IPC_MSG_ID_REQ_TRACE_RTE_), 0u);  // B forwarded it, B's handler never saw it
  const xui32 low = 0xFFFFFF;  // host, block and instance
  const xui32 aID = mA->mMyPhID.value & low, bID = ipcPhAddr(1, 7, 1).value & low;
  auto isRelay = [&](xui32 id) {
    return (id & low) == (ipcPhAddr(1, 2, 0).value & low) || (id & low) == (ipcPhAddr(1, 2, 1).value & low);
  };
  size_t progressFromB = 0, progressFromRelay = 0;
  for (size_t i = 0; i < g_a.heads.size(); ++i) {
    const IpcMsgHead& h = g_a.heads[i];
    if (h.mMsgID == _IPC_MSG_ID_REQ_TRACE_RTE_) {
      ASSERT_EQ(h.mBodyLen, sizeof(IpcInternalReqTraceRteType));
      EXPECT_EQ(h.mSrcID.value & low, bID);  // B turned it back
      EXPECT_EQ(h.mDestID.value & low, aID);
      auto* end = reinterpret_cast<const IpcInternalReqTraceRteType*>(g_a.bodies[i].data());
      EXPECT_EQ(end->mSrcID.value, mA->mMyPhID.value);
      EXPECT_EQ(end->mCurDest, 1);
      EXPECT_EQ(end->mMaxDest, 1);
      EXPECT_EQ(end->mFinalSendResultCode, 0);
      EXPECT_EQ(end->mUserData, 0x5EEDF00Du);
      // relay, B, relay, then A's own record where it ended.
      ASSERT_EQ(end->mNextHistory, 4);
      EXPECT_TRUE(isRelay(end->mHistory[0].mBlockID)) << std::hex << end->mHistory[0].mBlockID;
      EXPECT_EQ(end->mHistory[0].mDest & low, bID);
      EXPECT_EQ(end->mHistory[1].mBlockID & low, bID);
      EXPECT_EQ(end->mHistory[1].mDest & low, bID);
      EXPECT_TRUE(isRelay(end->mHistory[2].mBlockID)) << std::hex << end->mHistory[2].mBlockID;
      EXPECT_EQ(end->mHistory[2].mDest & low, aID);
      EXPECT_EQ(end->mHistory[3].mBlockID & low, aID);
      for (int k = 0; k < 4; ++k) EXPECT_NE(end->mHistory[k].mTimeStamp.tv_sec, 0) << k;
    } else if (h.mMsgID == _IPC_MSG_ID_RES_TRACE_RTE_) {
      ASSERT_EQ(h.mBodyLen, sizeof(IpcInternalReqTraceRteResultType));
      auto* r = reinterpret_cast<const IpcInternalReqTraceRteResultType*>(g_a.bodies[i].data());
      EXPECT_EQ(r->mRecord.mBlockID & low, h.mSrcID.value & low);
      EXPECT_GE(r->mSendResultCode, 0);
      if ((h.mSrcID.value & low) == bID) ++progressFromB;
      else if (isRelay(h.mSrcID.value)) ++progressFromRelay;
    }
  }
  EXPECT_EQ(progressFromB, 1u);
  EXPECT_EQ(progressFromRelay, 1u);
}

// Frames one message in network order.
std::string frame(IpcMsgID id, xui32 src, xui32 dest, const std::string& body) {
  std::string m(IPC_MSG_HEAD_LEN + body.size(), '\0');
  IpcMsgHead h{id, {src}, {dest}, 0, 0, static_cast<xui32>(body.size())};
  memcpy(&m[0], &h, sizeof(h));
  memcpy(&m[IPC_MSG_HEAD_LEN], body.data(), body.size());
  ipcConnHtoN(&m[0]);
  return m;
}

TEST_F(Scenario, WrongAccessAndGarbageControlBodies) {
  // A request whose access value does not fit its head: no answer.
  bkt::Fd s = bkt::rawConnect(AF_INET, mRdPort);
  ASSERT_TRUE(s.ok());
  alignas(8) char req[64];
  ipcAuthBuildReq(ipcPhAddr(1, 7, 1), ipcPhAddr(1, 2, 0), 1, 0, req);
  reinterpret_cast<IpcMsg*>(req)->mHead.mSrcID.value ^= 0x100;
  ipcConnHtoN(req);
  ASSERT_TRUE(bkt::writeAll(s.fd, std::string(req, IPC_AUTH_REQ_LEN)));
  bool eof = false;
  EXPECT_EQ(bkt::readSome(s.fd, 300, &eof), "");
  // An accepted link, then control ids with random bodies of random length.
  bkt::Fd g = bkt::rawConnect(AF_INET, mRdPort);
  ipcAuthBuildReq(ipcPhAddr(1, 7, 1), ipcPhAddr(1, 2, 0), 1, 0, req);
  ipcConnHtoN(req);
  ASSERT_TRUE(bkt::writeAll(g.fd, std::string(req, IPC_AUTH_REQ_LEN)));
  std::string res = bkt::readSome(g.fd, 2000);
  ASSERT_EQ(res.size(), IPC_AUTH_RES_LEN);
  std::mt19937 rnd(3);
  for (int i = 0; i < 300; ++i) {
    IpcMsgID id = static_cast<IpcMsgID>(-1 - static_cast<int>(rnd() % 20));
    std::string body(rnd() % 2200, '\0');
    for (char& c : body) c = static_cast<char>(rnd());
    ASSERT_TRUE(bkt::writeAll(g.fd, frame(id, ipcPhAddr(1, 7, 1).value, ipcPhAddr(1, 7, 1).value, body)));
  }
  bkt::runFor(mWorld, 300);
  for (auto& r : mRelay) EXPECT_EQ(r.cmd("ping"), "ok");
  EXPECT_EQ(mSite.mIcsm.cmd("ping"), "ok");
}

}  // namespace
