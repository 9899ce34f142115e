// The OAM TCP link against the oamm stand-in over real sockets: the golden
// IfRegister, packs both ways (copied and in place, the 65,531-byte limit, a
// frame above the engine's old 65,000-byte limit), a manager restart
// (Disconnected, new IfRegister, Connected) and the server side with its
// registration rules and time-out on a hand-ticked wheel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OaIfTcp.h"
#include "OaTcpTestUtil.h"
#include "OaUtil.h"

using oatcptest::addr;
using oatcptest::hex8;
using oatcptest::Oamm;
using oatcptest::Recorder;

namespace {

// The agent: host 2, block 40 (TORQ), instance 1, system 1; the manager:
// host 2, block 224 (CMIF's private id), instance 0, system 1.
const char kGolden[] =
    "0300002C010000001800000000000000000000000600000002E00001000800000228010100080000"
    "00000000";

class OaIfTcpLink : public oatcptest::LinkSite {
 protected:
  std::unique_ptr<OaIfTcp> make() {
    OaIfMgrCbInfo cb = mRec.mgrCb();
    OaRtn rtn = oaRtnFail;
    auto link = std::make_unique<OaIfTcp>(sWorld, &cb, &rtn);
    EXPECT_EQ(rtn, oaRtnSuccess);
    return link;
  }
  // One client peer towards oamm's port.
  OaRtn initClient(OaIfTcp* link, int port) {
    OaIfBlkInfo own{"TORQ", 1};
    mConn = {{"CMIF", 0}, {"127.0.0.1", static_cast<xui16>(port)}, 1};
    OaIfConnList list{1, &mConn, nullptr};
    OaIfTcpInfo tcp{{"", 0}, uFalse};
    return link->mInit(&own, &list, &tcp);
  }
  size_t peers(OaIfTcp* link) { return static_cast<size_t>(link->mEntityList->length); }

  Recorder mRec;
  OaIfConnInfo mConn{};
  const OaConnId mMgr = addr(2, 224, 0, 1);
};

TEST_F(OaIfTcpLink, ClientRegistersExchangesAndSurvivesRestart) {
  Oamm oamm;
  ASSERT_TRUE(oamm.server());
  auto link = make();
  std::vector<uint8_t> small = oatcptest::oammPack(64, 5);
  ASSERT_EQ(initClient(link.get(), oamm.port()), oaRtnSuccess);
  // Init is reported inside mInit; sends before the connect are refused.
  ASSERT_EQ(mRec.events.size(), 1u);
  EXPECT_EQ(mRec.events[0].event, oaIfEventInit);
  EXPECT_EQ(mRec.events[0].id, mMgr.mValue);
  EXPECT_EQ(mRec.events[0].type, oaIfTypeTcp);
  EXPECT_EQ(link->mSend(&mMgr, small.data(), 64), oaRtnInvalidState);

  ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventConnected, mMgr.mValue) == 1; }));
  ASSERT_TRUE(runUntil([&] { return oamm.count("reg 1 ok") == 1; }));
  EXPECT_NE(oamm.with("reg 1 ok")[0].find(std::string("hex=") + kGolden), std::string::npos);

  // Copied from the caller's buffer, and built in place.
  ASSERT_EQ(link->mSend(&mMgr, small.data(), 64), oaRtnSuccess);
  OaIfTxBuffer tx{};
  ASSERT_EQ(link->mGetTxBuffer(&tx), oaRtnSuccess);
  EXPECT_EQ(tx.mBuffLen, 65536u);
  std::vector<uint8_t> big = oatcptest::oammPack(OA_IF_TCP_PACK_MAX, 3);
  memcpy(tx.mBuff, big.data(), big.size());
  ASSERT_EQ(link->mSend(&mMgr, tx.mBuff, OA_IF_TCP_PACK_MAX), oaRtnSuccess);
  EXPECT_EQ(link->mSend(&mMgr, tx.mBuff, OA_IF_TCP_PACK_MAX + 1), oaRtnInvalidParm);
  EXPECT_EQ(link->mSend(&mMgr, tx.mBuff, 70000), oaRtnInvalidParm);
  EXPECT_EQ(link->mSend(nullptr, tx.mBuff, 4), oaRtnInvalidParm);
  EXPECT_EQ(link->mSend(&mMgr, nullptr, 4), oaRtnInvalidParm);
  OaConnId other = addr(9, 9, 9, 9);
  EXPECT_EQ(link->mSend(&other, small.data(), 64), oaRtnNotExist);
  ASSERT_TRUE(runUntil([&] { return oamm.count("pack 1 ") == 2; }));
  std::vector<std::string> got = oamm.with("pack 1 ");
  EXPECT_NE(got[0].find("len=64 hash=" + hex8(oatcptest::fnv(small.data(), 64))), std::string::npos);
  EXPECT_NE(got[1].find("len=65531 hash=" + hex8(oatcptest::fnv(big.data(), big.size()))), std::string::npos);

  // From the manager: an ordinary pack and one above 65,000 bytes.
  ASSERT_EQ(oamm.cmd("send 200 7").rfind("ok", 0), 0u);
  ASSERT_EQ(oamm.cmd("send 65100 11").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.packs.size() == 2; }));
  std::vector<uint8_t> p200 = oatcptest::oammPack(200, 7), p65100 = oatcptest::oammPack(65100, 11);
  EXPECT_EQ(mRec.packs[0].len, 200u);
  EXPECT_EQ(mRec.packs[0].hash, oatcptest::fnv(p200.data(), p200.size()));
  EXPECT_EQ(mRec.packs[0].msgId, 0xFFFFFFFFu);
  EXPECT_EQ(mRec.packs[0].id, mMgr.mValue);
  EXPECT_EQ(mRec.packs[1].len, 65100u);
  EXPECT_EQ(mRec.packs[1].hash, oatcptest::fnv(p65100.data(), p65100.size()));

  // The manager goes away: Disconnected, a new request at once, and sends
  // fail while it is pending.
  ASSERT_EQ(oamm.cmd("stop").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventDisconnected, mMgr.mValue) == 1; }));
  EXPECT_EQ(link->mSend(&mMgr, small.data(), 64), oaRtnFail);
  EXPECT_EQ(peers(link.get()), 1u);
  ASSERT_EQ(oamm.cmd("restart").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventConnected, mMgr.mValue) == 2; }, 20000));
  ASSERT_TRUE(runUntil([&] { return oamm.count("reg 2 ok") == 1; }));
  EXPECT_NE(oamm.with("reg 2 ok")[0].find(std::string("hex=") + kGolden), std::string::npos);
  ASSERT_EQ(link->mSend(&mMgr, small.data(), 64), oaRtnSuccess);
  ASSERT_TRUE(runUntil([&] { return oamm.count("pack 2 ") == 1; }));
  ASSERT_EQ(oamm.cmd("send 100 1").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.packs.size() == 3; }));

  // Terminated, then destroyed: nothing is released twice.
  EXPECT_EQ(link->mTerm(), oaRtnSuccess);
  EXPECT_EQ(link->mTerm(), oaRtnSuccess);
  link.reset();
  ASSERT_TRUE(runUntil([&] { return oamm.count("closed 2") == 1; }));
}

TEST_F(OaIfTcpLink, ServerSideRegistration) {
  auto link = make();
  const unsigned short port = bkt::freePort();
  OaIfBlkInfo own{"TORQ", 1};
  OaIfConnList none{0, nullptr, nullptr};
  OaIfTcpInfo tcp{{"127.0.0.1", port}, uTrue};
  ASSERT_EQ(link->mInit(&own, &none, &tcp), oaRtnSuccess);
  EXPECT_TRUE(mRec.events.empty());
  ASSERT_NE(link->mTcpServer, nullptr);
  ASSERT_TRUE(runUntil([&] {
    BkCTCPConnInfo info{};
    return bkCTCPConnGetInfo(link->mTcpServer, &info) == bkRtn_SUCCESS && info.mState == bkCTCPStateLISTEN;
  }));
  Oamm client;
  ASSERT_TRUE(client.client(port));
  const OaConnId a = addr(3, 7, 1, 1);

  // 1: registers, exchanges packs both ways.
  ASSERT_EQ(client.cmd("connect").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return peers(link.get()) == 1; }));
  EXPECT_TRUE(mRec.events.empty());  // nothing until it registers
  ASSERT_EQ(client.cmd("reg 0x" + hex8(a.mValue)).rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventConnected, a.mValue) == 1; }));
  ASSERT_EQ(mRec.events.size(), 2u);
  EXPECT_EQ(mRec.events[0].event, oaIfEventInit);
  EXPECT_TRUE(mRec.packs.empty());  // the IfRegister is not handed up
  std::vector<uint8_t> p = oatcptest::oammPack(48, 2);
  ASSERT_EQ(link->mSend(&a, p.data(), 48), oaRtnSuccess);
  ASSERT_TRUE(runUntil([&] { return client.count("pack 1 len=48") == 1; }));
  ASSERT_EQ(client.cmd("send 80 4").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.packs.size() == 1; }));
  EXPECT_EQ(mRec.packs[0].id, a.mValue);

  // 2: the same id again: sends go to the one accepted last.
  ASSERT_EQ(client.cmd("connect").rfind("ok", 0), 0u);
  ASSERT_EQ(client.cmd("reg 0x" + hex8(a.mValue)).rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventConnected, a.mValue) == 2; }));
  ASSERT_EQ(link->mSend(&a, p.data(), 48), oaRtnSuccess);
  ASSERT_TRUE(runUntil([&] { return client.count("pack 2 len=48") == 1; }));
  EXPECT_EQ(client.count("pack 1 len=48"), 1u);

  // 3: a message of type 5 is refused; 4: a frame too short to judge; both
  // stay unregistered and are closed by their timers, without any event.
  scfgtest::LogCapture log;
  ASSERT_EQ(client.cmd("connect").rfind("ok", 0), 0u);
  ASSERT_EQ(client.cmd("reg 0x01010101 5").rfind("ok", 0), 0u);
  ASSERT_EQ(client.cmd("connect").rfind("ok", 0), 0u);
  ASSERT_EQ(client.cmd("sendraw 0300000C0100000018000000").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return log.has("short frame(8<32)") && log.has("invalid msgType(oaMsgTypeNotify)"); }));
  EXPECT_EQ(peers(link.get()), 4u);
  const size_t before = mRec.events.size();
  tick(98);
  runFor(50);
  EXPECT_EQ(peers(link.get()), 4u);
  tick(5);
  EXPECT_EQ(peers(link.get()), 2u);
  ASSERT_TRUE(runUntil([&] { return client.count("closed 3") == 1 && client.count("closed 4") == 1; }));
  EXPECT_EQ(mRec.events.size(), before);

  // 5: closes before registering: Disconnected with id 0, peer gone.
  ASSERT_EQ(client.cmd("connect").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return peers(link.get()) == 3; }));
  ASSERT_EQ(client.cmd("close").rfind("ok", 0), 0u);
  ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventDisconnected, 0) == 1; }));
  EXPECT_EQ(peers(link.get()), 2u);

  // Closing the server side: the accepted connections go, then their peers.
  EXPECT_EQ(link->mDisconnAllGClientConn(), oaRtnSuccess);
  EXPECT_TRUE(log.has("OaIfTcp::mDisconnAllGClientConn> GClient Disconnect Start"));
  ASSERT_TRUE(runUntil([&] { return client.count("closed 1") == 1 && client.count("closed 2") == 1; }));
}

TEST_F(OaIfTcpLink, RefusalsAndFailedStarts) {
  scfgtest::LogCapture log;
  OaIfMgrCbInfo cb = mRec.mgrCb();
  OaRtn rtn = oaRtnSuccess;
  OaIfTcp noWorld(nullptr, &cb, &rtn);
  EXPECT_EQ(rtn, oaRtnInvalidParm);
  EXPECT_EQ(noWorld.mIsValid, uFalse);
  OaIfMgrCbInfo noRecv{Recorder::sEvent, nullptr, &mRec};
  OaIfTcp noCb(sWorld, &noRecv, &rtn);
  EXPECT_EQ(rtn, oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pCbInfo->mRecvCb=null)"));
  OaIfTcpEntity noMsg(sWorld, OaIfTcp::sTcpEntityTermFn, &mRec, nullptr, &rtn);
  EXPECT_EQ(rtn, oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pMsg=null)"));

  auto link = make();
  OaIfBlkInfo own{"TORQ", 1};
  OaIfTcpInfo tcp{{"", 0}, uFalse};
  EXPECT_EQ(link->mInit(&own, nullptr, &tcp), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pConnList=null)"));
  // Two managers whose requests the engine refuses (names too long for it).
  const std::string longName(60, 'n');
  OaIfConnInfo conns[2] = {{{"CMIF", 0}, {}, 1}, {{"PMIF", 0}, {}, 1}};
  for (OaIfConnInfo& c : conns) {
    snprintf(c.mHostInfo.mName, sizeof(c.mHostInfo.mName), "%s", longName.c_str());
    c.mHostInfo.mPort = 1;
  }
  xHostID hosts[2] = {2, 2};
  OaIfConnList list{2, conns, hosts};
  EXPECT_EQ(link->mInit(&own, &list, &tcp), oaRtnSuccess);
  EXPECT_EQ(peers(link.get()), 0u);
  EXPECT_TRUE(mRec.events.empty());
  EXPECT_TRUE(log.has("init tcp_entity fail("));
  // No server: the NOK line, still a success.
  EXPECT_EQ(link->mDisconnAllGClientConn(), oaRtnSuccess);
  EXPECT_TRUE(log.has("NOK("));
  EXPECT_EQ(link->mTerm(), oaRtnSuccess);
}

}  // namespace
