// The OAM interface manager: the status rule's ten rows through the links'
// report callback, received packs from known and unknown sources, the send
// order of the mixed types, the peer table's growth, the IPC-only refusals,
// and a manager built from the OAM_CFG.ini that oamm writes, exchanging packs
// both ways across a restart of oamm.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OaIf.h"
#include "OaIfIpc.h"
#include "OaIfIni.h"
#include "OaTcpTestUtil.h"
#include "OamTestUtil.h"

using oatcptest::addr;
using oatcptest::Oamm;
using oatcptest::Recorder;

namespace {

class OaIfMgr : public oatcptest::LinkSite {
 protected:
  std::unique_ptr<OaIf> make(OaIfType type) {
    OaIfCbInfo cb = mRec.userCb();
    OaRtn rtn = oaRtnFail;
    auto mgr = std::make_unique<OaIf>(sWorld, type, &cb, uFalse, &rtn);
    EXPECT_EQ(rtn, oaRtnSuccess);
    return mgr;
  }
  Recorder mRec;
};

TEST_F(OaIfMgr, StatusRuleTable) {
  const OaIfStatus D = oaIfStatusDisconnected, I = oaIfStatusInit, C = oaIfStatusConnected;
  const OaIfEvent toEvent[] = {oaIfEventDisconnected, oaIfEventInit, oaIfEventConnected};  // by status
  struct Row {
    OaIfStatus ipc, tcp;
    OaIfType link;
    OaIfStatus to;
    OaIfEvent want;  // oaIfEventMax: none
  };
  const Row rows[] = {
      {D, D, oaIfTypeTcp, I, oaIfEventInit},         {D, I, oaIfTypeTcp, C, oaIfEventConnected},
      {D, C, oaIfTypeTcp, D, oaIfEventDisconnected}, {I, I, oaIfTypeTcp, C, oaIfEventConnected},
      {C, I, oaIfTypeTcp, C, oaIfEventMax},          {C, C, oaIfTypeTcp, D, oaIfEventMax},
      {C, D, oaIfTypeIpc, D, oaIfEventDisconnected}, {C, I, oaIfTypeIpc, D, oaIfEventMax},
      {C, C, oaIfTypeTcp, I, oaIfEventInit},         {I, D, oaIfTypeIpc, I, oaIfEventMax},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(++n));
    auto mgr = make(oaIfTypeTcp);
    OaConnId id = addr(2, 224, 0, 1);
    ASSERT_EQ(mgr->mAddEntity(oaIfTypeTcp, &id), oaRtnSuccess);
    OaIfEntity* ent = mgr->mFindEntity(&id);
    ASSERT_NE(ent, nullptr);
    ent->mStatus.mIpc = r.ipc;
    ent->mStatus.mTcp = r.tcp;
    mRec.events.clear();
    scfgtest::LogCapture log;
    EXPECT_EQ(OaIf::sEntityEventCb(r.link, &id, toEvent[r.to], mgr.get()), oaRtnSuccess);
    if (r.want == oaIfEventMax) {
      EXPECT_TRUE(mRec.events.empty());
    } else {
      ASSERT_EQ(mRec.events.size(), 1u);
      EXPECT_EQ(mRec.events[0].event, r.want);
      EXPECT_EQ(mRec.events[0].id, id.mValue);
    }
    EXPECT_EQ(r.link == oaIfTypeIpc ? ent->mStatus.mIpc : ent->mStatus.mTcp, r.to);
    if (r.ipc == I && r.link == oaIfTypeIpc) {
      EXPECT_TRUE(log.has("same status(oaIfStatusInit)"));
    }
  }
}

TEST_F(OaIfMgr, ReportsAndPacksOfUnknownPeers) {
  auto mgr = make(oaIfTypeTcp);
  OaConnId id = addr(2, 9, 0, 1);
  uint8_t pack[40] = {1};
  // TCP: nothing but Init adds a peer; a pack from an unknown source is dropped.
  EXPECT_EQ(OaIf::sEntityEventCb(oaIfTypeTcp, &id, oaIfEventConnected, mgr.get()), oaRtnNotExist);
  EXPECT_EQ(OaIf::sEntityRecvCb(oaIfTypeTcp, &id, 0xFFFFFFFF, pack, 40, mgr.get()), oaRtnNotExist);
  EXPECT_EQ(oaIfSend(mgr.get(), &id, pack, 40, 0xFFFFFFFF), oaRtnNotExist);
  EXPECT_EQ(mgr->mFindEntity(&id), nullptr);
  EXPECT_TRUE(mRec.events.empty());
  EXPECT_TRUE(mRec.packs.empty());
  // IPC: the first pack adds the peer: Init, Connected, then the pack.
  EXPECT_EQ(OaIf::sEntityRecvCb(oaIfTypeIpc, &id, 77, pack, 40, mgr.get()), oaRtnSuccess);
  ASSERT_EQ(mRec.events.size(), 2u);
  EXPECT_EQ(mRec.events[0].event, oaIfEventInit);
  EXPECT_EQ(mRec.events[1].event, oaIfEventConnected);
  ASSERT_EQ(mRec.packs.size(), 1u);
  EXPECT_EQ(mRec.packs[0].msgId, 77u);
  // A known peer's pack changes no status.
  EXPECT_EQ(OaIf::sEntityRecvCb(oaIfTypeTcp, &id, 0xFFFFFFFF, pack, 40, mgr.get()), oaRtnSuccess);
  EXPECT_EQ(mRec.events.size(), 2u);
  EXPECT_EQ(mRec.packs.size(), 2u);
}

TEST_F(OaIfMgr, MixedTypesAndIpcOnlyFunctions) {
  scfgtest::LogCapture log;
  uint8_t pack[40] = {1};
  OaConnId id = addr(2, 9, 0, 1);
  {
    // IPC first: the IPC link is not started (Disconnected), so TCP is tried
    // and its result returned.
    auto mgr = make(oaIfTypeIpc_Tcp);
    ASSERT_EQ(OaIf::sEntityEventCb(oaIfTypeTcp, &id, oaIfEventInit, mgr.get()), oaRtnSuccess);
    EXPECT_EQ(oaIfSend(mgr.get(), &id, pack, 40, 1), oaRtnNotExist);
    EXPECT_TRUE(log.has("invalid ipc status(oaIfStatusDisconnected)"));
    EXPECT_TRUE(log.has("not exist connid"));
    IpcEntity* e = nullptr;
    EXPECT_EQ(oaIfGetIpcEntity(mgr.get(), &e), oaRtnInvalidState);  // reaches the IPC link
  }
  {
    // TCP first; a peer unknown to the table and unreachable over IPC fails
    // before any link is tried. The transmit buffer is the TCP link's.
    auto mgr = make(oaIfTypeTcp_Ipc);
    log.clear();
    EXPECT_EQ(oaIfSend(mgr.get(), &id, pack, 40, 1), oaRtnFail);
    EXPECT_TRUE(log.has("not connected(connid:"));
    EXPECT_FALSE(log.has("not exist connid"));
    OaIfTxBuffer tx{};
    ASSERT_EQ(oaIfGetTxBuffer(mgr.get(), &tx), oaRtnSuccess);
    EXPECT_EQ(tx.mBuff, reinterpret_cast<uint8_t*>(mgr->mTcp->mMsg.mBody));
    EXPECT_EQ(tx.mBuffLen, 65536u);
  }
  auto mgr = make(oaIfTypeTcp);
  IpcEntity* e = nullptr;
  char name[] = "OAMA_rqGenMsg";
  log.clear();
  EXPECT_EQ(oaIfGetIpcEntity(mgr.get(), &e), oaRtnInvalidState);
  EXPECT_EQ(oaIfAddIpcMsgId(mgr.get(), name, 5), oaRtnInvalidState);
  EXPECT_EQ(log.count("invaid state(only ipc mode)"), 2);
  EXPECT_EQ(oaIfSetIpcEntity(mgr.get(), reinterpret_cast<IpcEntity*>(&e)), oaRtnSuccess);
  EXPECT_EQ(oaIfSetIpcEntity(mgr.get(), nullptr), oaRtnInvalidParm);
  EXPECT_EQ(oaIfSend(mgr.get(), nullptr, pack, 40, 1), oaRtnInvalidParm);
  EXPECT_EQ(oaIfSend(nullptr, &id, pack, 40, 1), oaRtnInvalidParm);
  EXPECT_EQ(oaIfGetTxBuffer(mgr.get(), nullptr), oaRtnInvalidParm);
  EXPECT_EQ(oaIfTerm(nullptr), oaRtnInvalidParm);

  // The handed-in mode with no entity: the IPC link starts and stays Init,
  // its sends are refused and the pack leaves over TCP (to a peer TCP does
  // not know here).
  OaIfInitOpt opt{};
  opt.mBk = sWorld;
  opt.mCbInfo = mRec.userCb();
  opt.mIfType = oaIfTypeIpc_Tcp;
  OaIf* started = nullptr;
  ASSERT_EQ(oaIfInit(&opt, &started), oaRtnSuccess);
  EXPECT_EQ(started->mIpc->mStatus, oaIfStatusInit);
  log.clear();
  ASSERT_EQ(OaIf::sEntityEventCb(oaIfTypeTcp, &id, oaIfEventInit, started), oaRtnSuccess);
  EXPECT_EQ(oaIfSend(started, &id, pack, 40, 1), oaRtnNotExist);
  EXPECT_TRUE(log.has("invalid ipc status(oaIfStatusInit)"));
  EXPECT_EQ(oaIfTerm(started), oaRtnSuccess);
  OaIf* none = nullptr;
  opt.mCbInfo.mRecvCb = nullptr;
  EXPECT_EQ(oaIfInit(&opt, &none), oaRtnAllocErr);
  EXPECT_EQ(oaIfInit(nullptr, &none), oaRtnInvalidParm);
}

TEST_F(OaIfMgr, TableGrowsAndKeepsAddresses) {
  auto mgr = make(oaIfTypeTcp);
  std::vector<OaIfEntity*> seen;
  for (unsigned i = 0; i < 21; ++i) {
    OaConnId id = addr(2, 100 + i, 0, 1);
    ASSERT_EQ(OaIf::sEntityEventCb(oaIfTypeTcp, &id, oaIfEventInit, mgr.get()), oaRtnSuccess);
    seen.push_back(mgr->mFindEntity(&id));
    if (i == 19) {
      EXPECT_EQ(mgr->mEntityList->mMaxEleNum, 20u);
    }
  }
  EXPECT_EQ(mgr->mEntityList->mMaxEleNum, 22u);
  for (unsigned i = 0; i < 21; ++i) {
    OaConnId id = addr(2, 100 + i, 0, 1);
    EXPECT_EQ(mgr->mFindEntity(&id), seen[i]);
    EXPECT_EQ(seen[i]->mConnId.mValue, id.mValue);
  }
  EXPECT_EQ(mRec.events.size(), 21u);
}

TEST_F(OaIfMgr, FromConfigFileAcrossManagerRestart) {
  oamtest::QzHome home;
  Oamm oamm;
  ASSERT_TRUE(oamm.server({"-q", home.dir(), "-b", "CMIF", "-i", "0"}));
  OaIfType type = oaIfTypeMax;
  ASSERT_EQ(oaIfIniGetIfType(&type), oaRtnSuccess);
  ASSERT_EQ(type, oaIfTypeTcp);
  OaIfIniOamcInfoList mgrs;
  ASSERT_EQ(oaIfIniGetOamcInfo(&mgrs), oaRtnSuccess);
  ASSERT_EQ(mgrs.length, 1);
  EXPECT_EQ(mgrs.head->car->mMstMask, 0x3Fu);
  OaIfConnInfo conn{mgrs.head->car->mBlkInfo, mgrs.head->car->mHostInfo, mgrs.head->car->mSysId};

  OaIfInitOpt opt{};
  opt.mBk = sWorld;
  opt.mCbInfo = mRec.userCb();
  opt.mBlkInfo = {"TORQ", 1};
  opt.mConnList = {1, &conn, nullptr};
  opt.mIfType = type;
  OaIf* mgr = nullptr;
  ASSERT_EQ(oaIfInit(&opt, &mgr), oaRtnSuccess);
  const OaConnId m = addr(2, 224, 0, 1);
  ASSERT_EQ(mRec.events.size(), 1u);  // Init came from inside oaIfInit
  EXPECT_EQ(mRec.events[0].event, oaIfEventInit);
  EXPECT_EQ(mRec.events[0].id, m.mValue);

  OaIfTxBuffer tx{};
  ASSERT_EQ(oaIfGetTxBuffer(mgr, &tx), oaRtnSuccess);
  OaConnId dst = m;
  std::vector<uint8_t> p = oatcptest::oammPack(300, 9);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventConnected, m.mValue) == static_cast<size_t>(round); },
                         20000));
    ASSERT_TRUE(runUntil([&] { return oamm.count("reg " + std::to_string(round) + " ok") == 1; }));
    memcpy(tx.mBuff, p.data(), p.size());
    ASSERT_EQ(oaIfSend(mgr, &dst, tx.mBuff, 300, 0xFFFFFFFF), oaRtnSuccess);
    ASSERT_TRUE(runUntil([&] { return oamm.count("pack " + std::to_string(round) + " len=300") == 1; }));
    ASSERT_EQ(oamm.cmd("send 120 5").rfind("ok", 0), 0u);
    ASSERT_TRUE(runUntil([&] { return mRec.packs.size() == static_cast<size_t>(round); }));
    EXPECT_EQ(mRec.packs.back().id, m.mValue);
    EXPECT_EQ(mRec.packs.back().len, 120u);
    if (round == 1) {
      ASSERT_EQ(oamm.cmd("stop").rfind("ok", 0), 0u);
      ASSERT_TRUE(runUntil([&] { return mRec.count(oaIfEventDisconnected, m.mValue) == 1; }));
      ASSERT_EQ(oamm.cmd("restart").rfind("ok", 0), 0u);
    }
  }

  // Moving the peer to host 7: the old id is gone, the new one is reached.
  OaConnId moved = m;
  EXPECT_EQ(oaIfChgHostId(mgr, &moved, 0x107), oaRtnSuccess);
  const OaConnId m7 = addr(7, 224, 0, 1);
  EXPECT_EQ(mgr->mFindEntity(&m), nullptr);
  EXPECT_NE(mgr->mFindEntity(&m7), nullptr);
  EXPECT_EQ(oaIfSend(mgr, &dst, tx.mBuff, 300, 0xFFFFFFFF), oaRtnNotExist);
  OaConnId to7 = m7;
  EXPECT_EQ(oaIfSend(mgr, &to7, tx.mBuff, 300, 0xFFFFFFFF), oaRtnSuccess);
  EXPECT_EQ(oaIfChgHostId(mgr, &dst, 3), oaRtnNotExist);
  EXPECT_EQ(oaIfDisconnGClient(mgr), oaRtnSuccess);
  EXPECT_EQ(oaIfTerm(mgr), oaRtnSuccess);
  ASSERT_TRUE(runUntil([&] { return oamm.count("closed 2") == 1; }));
}

}  // namespace
