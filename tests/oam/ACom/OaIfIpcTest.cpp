// The OAM IPC link on a one-host site of processes on 127.0.0.1: plsm,
// icsm (network role) and one icrd relay. The agent's link opens its own
// IPC entity (TORQ instance 0); the manager is an IPC entity of this
// process (TORQ instance 1). The second configured manager, OAMM instance 1,
// is not in the site, so the IPC library never finds it reachable. oamm in
// its IPC mode plays the manager of the last test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcTestUtil.h"
#include "OaIf.h"
#include "OaIfIpc.h"
#include "OaTcpTestUtil.h"

namespace {

using oatcptest::Recorder;
using oatcptest::addr;

struct Inbox {
  std::vector<IpcMsgHead> heads;
  std::vector<std::string> bodies;
};
Inbox g_mgr;
void mgrMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  g_mgr.heads.push_back(m->mHead);
  g_mgr.bodies.emplace_back(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen);
}
constexpr unsigned kTorq = 7, kOamm = 8;

class IpcLinkSite : public ::testing::Test {
 protected:
  void SetUp() override {
    g_mgr = Inbox();
    mWorld = bkTestMainWorld();
    unsigned short sm = bkt::freePort(), rd = bkt::freePort(), app = bkt::freePort(), om = bkt::freePort();
    std::string topo = "host 1 @local subsys=1\n"
                       "subsys 1 CSCF blocks=7,8\n"
                       "block 1 ICSM maxinst=1 ports=" + std::to_string(sm) + "\n"
                       "block 2 ICRD maxinst=1 ports=" + std::to_string(rd) + "\n"
                       "block 7 TORQ maxinst=2 portbase=" + std::to_string(app) + "\n"
                       "block 8 OAMM maxinst=1 ports=" + std::to_string(om) + "\n"
                       "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\ninst 1 7 1\ninst 1 8 0\n"
                       "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                       "param SYSTEMID 1\n";
    ASSERT_TRUE(mSite.start(topo));
    ASSERT_TRUE(mSite.startIcsmNet()) << mSite.mIcsm.mReady;
    ASSERT_TRUE(mRelay.start(ICRD_PATH, {"-i", "0", "-k", std::to_string(mSite.mHa.mKeys.plsm())}, "icrd ready"));
    bkTTmInit(mWorld, TTM_100Msec);
  }
  void TearDown() override {
    if (mMgr != nullptr) oaIfTerm(mMgr);
    delete mLink;
    for (IpcEntity* e : mMgrs) delete e;
    bkt::runFor(mWorld, 20);
    mRelay.stop();
    mSite.stop();
  }
  // A manager entity of this process receiving "OAMA_rqGenMsg".
  IpcEntity* manager(const char* blk, xInstID inst) {
    mRows[0] = {"OAMA_rqGenMsg", OA_IF_IPC_RQ_GEN_MSG, mgrMsg, nullptr};
    mRows[1] = {"OAMA_nfGenMsg", OA_IF_IPC_NF_GEN_MSG, mgrMsg, nullptr};
    mRows[2] = {nullptr, 0, nullptr, nullptr};
    auto* e = new IpcEntity(mWorld, blk, inst, mRows, nullptr, IpcEntityChoice_App, uFalse, 0, 1, 4, 1, 655360, 655360);
    mMgrs.push_back(e);
    return e;
  }
  bool run(const std::function<bool()>& pred, int ms) { return bkt::runUntil(mWorld, pred, ms); }
  bool routable(IpcEntity* from, xBlockID blk, xInstID inst) {
    return ipctest::routable(mWorld, from, ipcPhAddr(1, blk, inst));
  }
  OaRtn initLink(Boolean own, xHostID* hostIds = nullptr) {
    OaRtn rtn = oaRtnFail;
    OaIfMgrCbInfo cb = mRec.mgrCb();
    mLink = new OaIfIpc(mWorld, &cb, own, &rtn);
    if (rtn != oaRtnSuccess) return rtn;
    OaIfBlkInfo me{"TORQ", 0};
    std::memset(mConns, 0, sizeof mConns);
    std::strcpy(mConns[0].mBlkInfo.mName, "TORQ");
    mConns[0].mBlkInfo.mInstId = 1;
    mConns[0].mSysId = 1;
    std::strcpy(mConns[1].mBlkInfo.mName, "OAMM");
    mConns[1].mBlkInfo.mInstId = 1;
    mConns[1].mSysId = 1;
    OaIfConnList list{2, mConns, hostIds};
    return mLink->mInit(&me, &list);
  }

  ipctest::Site mSite;
  scfgtest::ToolProc mRelay;
  BkWorld* mWorld = nullptr;
  IpcMsgHandler mRows[3];
  std::vector<IpcEntity*> mMgrs;
  OaIfConnInfo mConns[2];
  Recorder mRec;
  OaIfIpc* mLink = nullptr;
  OaIf* mMgr = nullptr;
};

const OaConnId kMgr = addr(1, kTorq, 1, 1), kLate = addr(1, kOamm, 1, 1);

// Own-entity mode: header fields, sequence numbers, relay instance, size
// limits and packs received; the reachability check reports reachable
// managers only, repeats while one is missing and stops once all are
// reachable; it never reports Disconnected.
TEST_F(IpcLinkSite, OwnEntitySendsReceivesAndChecksReachability) {
  IpcEntity* mgr = manager("TORQ", 1);
  ASSERT_EQ(mgr->mIsValid, uTrue);
  ASSERT_EQ(initLink(uTrue), oaRtnSuccess);
  ASSERT_EQ(mLink->mStatus, oaIfStatusConnected);
  ASSERT_NE(mLink->mIpc, nullptr);
  EXPECT_EQ(mLink->mConnList.mConnId[0].mValue, kMgr.mValue);
  EXPECT_EQ(mLink->mConnList.mConnId[1].mValue, kLate.mValue);

  // First check: the reachable manager only, Init then Connected.
  ASSERT_TRUE(run([&] { return mRec.count(oaIfEventConnected, kMgr.mValue) == 1; }, 8000));
  ASSERT_EQ(mRec.events.size(), 2u);
  EXPECT_EQ(mRec.events[0].event, oaIfEventInit);
  EXPECT_EQ(mRec.events[0].type, oaIfTypeIpc);
  EXPECT_EQ(mRec.count(oaIfEventInit, kLate.mValue), 0u);
  ASSERT_EQ(mLink->mTimer.mEnabled, uTrue);  // again in 5,000 ms

  // Sends: default id, own source, sequence from 1, relay 15 first.
  ASSERT_TRUE(run([&] { return mLink->mIpc->mIsComplete == uTrue && mgr->mIsComplete == uTrue; }, 8000));
  ASSERT_TRUE(routable(mLink->mIpc, kTorq, 1));
  std::string body(1000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  auto* b = reinterpret_cast<const uint8_t*>(body.data());
  ASSERT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, b, 1000), oaRtnSuccess);
  EXPECT_EQ(mLink->mMsg.mHead.mDestID.mRdmID, 15u);
  EXPECT_EQ(mLink->mMsg.mHead.mDestID.mID, 0x010701u);
  EXPECT_EQ(mLink->mMsg.mHead.mDestID.mChoice, 0u);
  EXPECT_EQ(mLink->mMsg.mHead.mSrcID.value, 0x010700u);
  EXPECT_EQ(mLink->mIpcRdmId, 0);  // the one relay channel
  ASSERT_EQ(mLink->mSend(&kMgr, 0x03920DF3, b, 10), oaRtnSuccess);
  EXPECT_EQ(mLink->mMsg.mHead.mDestID.mRdmID, 0u);  // the channel of the last send
  mLink->mMakeSeqId = 65534;
  OaIfTxBuffer tx{};
  ASSERT_EQ(mLink->mGetTxBuffer(&tx), oaRtnSuccess);
  EXPECT_EQ(tx.mBuffLen, 65536u);
  std::memset(tx.mBuff, 0x5A, OA_IF_IPC_BODY_MAX);
  ASSERT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, tx.mBuff, OA_IF_IPC_BODY_MAX), oaRtnSuccess);  // in place
  ASSERT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, b, 1), oaRtnSuccess);
  ASSERT_TRUE(run([&] { return g_mgr.heads.size() == 4; }, 5000));
  const xui32 ids[] = {OA_IF_IPC_RQ_GEN_MSG, 0x03920DF3, OA_IF_IPC_RQ_GEN_MSG, OA_IF_IPC_RQ_GEN_MSG};
  const xui32 seqs[] = {1, 2, 65535, 0};
  const xui32 lens[] = {1000, 10, OA_IF_IPC_BODY_MAX, 1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_mgr.heads[i].mMsgID, ids[i]);
    EXPECT_EQ(g_mgr.heads[i].mSeqNum, seqs[i]);
    EXPECT_EQ(g_mgr.heads[i].mUserParm, 0u);
    EXPECT_EQ(g_mgr.heads[i].mBodyLen, lens[i]);
    EXPECT_EQ(g_mgr.heads[i].mSrcID.mID, 0x010700u);
  }
  EXPECT_TRUE(g_mgr.bodies[0] == body);
  EXPECT_TRUE(g_mgr.bodies[2] == std::string(OA_IF_IPC_BODY_MAX, '\x5A'));

  // Refusals, and a failed send gives its number back.
  scfgtest::LogCapture log;
  EXPECT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, b, OA_IF_IPC_BODY_MAX + 1), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(buffLen:65512, mMsgBodyMax:65511)"));
  EXPECT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, b, 0), oaRtnInvalidParm);
  EXPECT_EQ(mLink->mSend(nullptr, OA_IF_NO_MSG_ID, b, 1), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pConnId=null)"));
  EXPECT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, nullptr, 1), oaRtnInvalidParm);
  const OaConnId nowhere = addr(1, 99, 0, 1);
  EXPECT_EQ(mLink->mSend(&nowhere, OA_IF_NO_MSG_ID, b, 1), oaRtnFail);
  EXPECT_TRUE(log.has("send msg(0x1920df3) fail("));
  EXPECT_EQ(mLink->mMakeSeqId, 0u);
  EXPECT_EQ(mLink->mSetIpcEntity(mgr), oaRtnInvalidState);  // keeps its own entity

  // Packs from the manager: registered ids only.
  static IpcMsg m;
  std::memcpy(m.mBody, "pack", 4);
  int rdm = -1;
  ASSERT_EQ(ipcSend2Phy(OA_IF_IPC_RQ_GEN_MSG, 4, ipcPhAddr(1, kTorq, 0), &rdm, &m, 0, mgr), ipcRtn_SUCCESS);
  ASSERT_EQ(ipcSend2Phy(0x02920DF3, 4, ipcPhAddr(1, kTorq, 0), &rdm, &m, 0, mgr), ipcRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return mRec.packs.size() == 1; }, 5000));
  ASSERT_EQ(mLink->mAddMsgId("OAMA_rsGenMsg", 0x02920DF3), oaRtnSuccess);
  ASSERT_EQ(ipcSend2Phy(0x02920DF3, 4, ipcPhAddr(1, kTorq, 0), &rdm, &m, 0, mgr), ipcRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return mRec.packs.size() == 2; }, 5000));
  EXPECT_EQ(mRec.packs[0].type, oaIfTypeIpc);
  EXPECT_EQ(mRec.packs[0].id, kMgr.mValue);
  EXPECT_EQ(mRec.packs[0].msgId, OA_IF_IPC_RQ_GEN_MSG);
  EXPECT_EQ(mRec.packs[0].len, 4u);
  EXPECT_EQ(mRec.packs[1].msgId, 0x02920DF3u);
  EXPECT_EQ(mLink->mAddMsgId(nullptr, 1), oaRtnInvalidParm);

  // The second check (5,000 ms after the first) reports the reachable one
  // again and never the missing one.
  ASSERT_TRUE(run([&] { return mRec.count(oaIfEventConnected, kMgr.mValue) == 2; }, 8000));
  EXPECT_EQ(mRec.count(oaIfEventInit, kMgr.mValue), 2u);
  EXPECT_EQ(mRec.count(oaIfEventInit, kLate.mValue), 0u);
  EXPECT_EQ(mLink->mIsDestOk(&kLate), uFalse);
  EXPECT_EQ(mLink->mIsDestOk(&kMgr), uTrue);
  // With the missing manager out of the list every manager is reachable:
  // that check is the last one.
  mLink->mConnList.mNum = 1;
  ASSERT_TRUE(run([&] { return mRec.count(oaIfEventConnected, kMgr.mValue) == 3; }, 8000));
  EXPECT_EQ(mLink->mTimer.mEnabled, uFalse);
  const size_t seen = mRec.events.size();
  bkt::runFor(mWorld, 5600);
  EXPECT_EQ(mRec.events.size(), seen);
  EXPECT_EQ(mRec.count(oaIfEventDisconnected, kMgr.mValue) + mRec.count(oaIfEventDisconnected, kLate.mValue), 0u);
  mLink->mConnList.mNum = 2;  // the array is released whole

  EXPECT_EQ(mLink->mTerm(), oaRtnSuccess);
  EXPECT_EQ(mLink->mIpc, nullptr);
  EXPECT_EQ(g_IpcEntity, nullptr);
  EXPECT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, b, 1), oaRtnInvalidState);
}

// oamm in its IPC mode as the manager (OAMM instance 0): reported
// reachable, then packs both ways as "OAMA_rqGenMsg" bodies, up to the
// largest one.
TEST_F(IpcLinkSite, OammManagerExchangesPacks) {
  scfgtest::ToolProc oamm;
  ASSERT_TRUE(oamm.start(OAMM_PATH, {"ipc", "-b", "OAMM", "-i", "0", "-k", std::to_string(mSite.mHa.mKeys.plsm())},
                         "oamm ready"))
      << oamm.mReady;
  OaRtn rtn = oaRtnFail;
  OaIfMgrCbInfo cb = mRec.mgrCb();
  mLink = new OaIfIpc(mWorld, &cb, uTrue, &rtn);
  OaIfBlkInfo me{"TORQ", 0};
  std::memset(mConns, 0, sizeof mConns);
  std::strcpy(mConns[0].mBlkInfo.mName, "OAMM");
  mConns[0].mSysId = 1;
  OaIfConnList list{1, mConns, nullptr};
  ASSERT_EQ(mLink->mInit(&me, &list), oaRtnSuccess);
  const OaConnId om = addr(1, kOamm, 0, 1);
  ASSERT_TRUE(run([&] { return mRec.count(oaIfEventConnected, om.mValue) == 1 && mLink->mIpc->mIsComplete == uTrue; },
                  8000));
  ASSERT_TRUE(routable(mLink->mIpc, kOamm, 0));
  for (unsigned len : {300u, OA_IF_IPC_BODY_MAX}) {
    SCOPED_TRACE(len);
    std::vector<uint8_t> p = oatcptest::oammPack(len, 3);
    const size_t before = oamm.count("ipc pack");
    ASSERT_EQ(mLink->mSend(&om, OA_IF_NO_MSG_ID, p.data(), len), oaRtnSuccess);
    ASSERT_TRUE(run([&] { return oamm.count("ipc pack") == before + 1; }, 5000));
    EXPECT_EQ(oamm.with("ipc pack").back(), "ipc pack src=010700 id=01920DF3 seq=" + std::to_string(before + 1) +
                                                " len=" + std::to_string(len) + " hash=" +
                                                oatcptest::hex8(oatcptest::fnv(p.data(), len)));
    ASSERT_EQ(oamm.cmd("send 1 7 0 " + std::to_string(len) + " 9").rfind("ok", 0), 0u);
    ASSERT_TRUE(run([&] { return mRec.packs.size() == before + 1; }, 5000));
    std::vector<uint8_t> q = oatcptest::oammPack(len, 9);
    EXPECT_EQ(mRec.packs.back().id, om.mValue);
    EXPECT_EQ(mRec.packs.back().msgId, OA_IF_IPC_RQ_GEN_MSG);
    EXPECT_EQ(mRec.packs.back().len, len);
    EXPECT_EQ(mRec.packs.back().hash, oatcptest::fnv(q.data(), len));
  }
  oamm.cmd("quit");
}

// The interface manager over IPC only, own entity: oamm is reported to the
// user Init then Connected, and packs pass both ways through oaIfSend and
// the user's receive callback.
TEST_F(IpcLinkSite, ManagerOverIpcWithOamm) {
  scfgtest::ToolProc oamm;
  ASSERT_TRUE(oamm.start(OAMM_PATH, {"ipc", "-b", "OAMM", "-i", "0", "-k", std::to_string(mSite.mHa.mKeys.plsm())},
                         "oamm ready"));
  OaIfInitOpt opt{};
  opt.mBk = mWorld;
  opt.mCbInfo = mRec.userCb();
  opt.mBlkInfo = OaIfBlkInfo{"TORQ", 0};
  std::memset(mConns, 0, sizeof mConns);
  std::strcpy(mConns[0].mBlkInfo.mName, "OAMM");
  mConns[0].mSysId = 1;
  opt.mConnList = OaIfConnList{1, mConns, nullptr};
  opt.mIfType = oaIfTypeIpc;
  opt.mIpcInfo.mIsInit = uTrue;
  ASSERT_EQ(oaIfInit(&opt, &mMgr), oaRtnSuccess);
  OaIf* mgr = mMgr;
  const OaConnId om = addr(1, kOamm, 0, 1);
  ASSERT_TRUE(run([&] { return mRec.count(oaIfEventConnected, om.mValue) == 1 && g_IpcEntity->mIsComplete == uTrue; },
                  8000));
  ASSERT_TRUE(routable(g_IpcEntity, kOamm, 0));
  EXPECT_EQ(mRec.count(oaIfEventInit, om.mValue), 1u);
  std::vector<uint8_t> p = oatcptest::oammPack(200, 5);
  OaConnId dst = om;
  ASSERT_EQ(oaIfSend(mgr, &dst, p.data(), 200, OA_IF_NO_MSG_ID), oaRtnSuccess);
  ASSERT_TRUE(run([&] { return oamm.count("ipc pack") == 1; }, 5000));
  EXPECT_NE(oamm.with("ipc pack")[0].find("len=200 hash=" + oatcptest::hex8(oatcptest::fnv(p.data(), 200))),
            std::string::npos);
  ASSERT_EQ(oamm.cmd("send 1 7 0 64 2").rfind("ok", 0), 0u);
  ASSERT_TRUE(run([&] { return mRec.packs.size() == 1; }, 5000));
  EXPECT_EQ(mRec.packs[0].id, om.mValue);
  EXPECT_EQ(mRec.packs[0].len, 64u);
  mMgr = nullptr;
  EXPECT_EQ(oaIfTerm(mgr), oaRtnSuccess);
  EXPECT_EQ(g_IpcEntity, nullptr);
  oamm.cmd("quit");
}

// Handed-in mode without an entity: Init, everything that needs the link
// refused, no event; manager ids on the own host whatever mHostId says;
// the message names.
TEST_F(IpcLinkSite, HandedInModeAndMessageNames) {
  manager("TORQ", 1);
  xHostID hosts[2] = {5, 6};
  ASSERT_EQ(initLink(uFalse, hosts), oaRtnSuccess);
  EXPECT_EQ(mLink->mStatus, oaIfStatusInit);
  EXPECT_EQ(mLink->mConnList.mConnId[0].mValue, kMgr.mValue);
  uint8_t pack[4] = {1, 2, 3, 4};
  scfgtest::LogCapture log;
  EXPECT_EQ(mLink->mSend(&kMgr, OA_IF_NO_MSG_ID, pack, 4), oaRtnInvalidState);
  EXPECT_TRUE(log.has("invalid ipc status(oaIfStatusInit)"));
  IpcEntity* e = nullptr;
  EXPECT_EQ(mLink->mGetIpcEntity(&e), oaRtnInvalidState);
  EXPECT_EQ(mLink->mAddMsgId("OAMA_rsGenMsg", 0x02920DF3), oaRtnInvalidState);
  EXPECT_EQ(mLink->mSetIpcEntity(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(mLink->mMakeSeqId, 0u);
  EXPECT_EQ(mLink->mTimer.mEnabled, uFalse);
  OaIfTxBuffer tx{};
  EXPECT_EQ(mLink->mGetTxBuffer(&tx), oaRtnSuccess);
  EXPECT_EQ(tx.mBuff, mLink->mMsg.mBody);
  bkt::runFor(mWorld, 300);
  EXPECT_TRUE(mRec.events.empty());
  EXPECT_EQ(mLink->mTerm(), oaRtnSuccess);
  EXPECT_EQ(mLink->mStatus, oaIfStatusDisconnected);
  EXPECT_EQ(mLink->mConnList.mConnId, nullptr);

  const struct {
    int id;
    const char* name;
  } names[] = {{0x01920DF2, "OAMA_rqRegMsg"}, {0x01920DF3, "OAMA_rqGenMsg"}, {0x02920DF2, "OAMA_rsRegMsg"},
               {0x02920DF3, "OAMA_rsGenMsg"}, {0x03920DF2, "OAMA_nfRegMsg"}, {0x03920DF3, "OAMA_nfGenMsg"},
               {0x04920DF3, nullptr},         {0, nullptr}};
  for (const auto& n : names) {
    const char* got = T_OAMAOaIfIpcMsgName(n.id);
    EXPECT_TRUE(n.name == nullptr ? got == nullptr : got != nullptr && std::strcmp(got, n.name) == 0) << n.id;
  }
  OaRtn rtn = oaRtnSuccess;
  OaIfIpc bad(nullptr, nullptr, uTrue, &rtn);
  EXPECT_EQ(rtn, oaRtnInvalidParm);
  EXPECT_EQ(bad.mIsValid, uFalse);
}

}  // namespace
