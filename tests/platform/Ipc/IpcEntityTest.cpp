// The entity inside one process: readiness and block state, the relay-channel
// answer, dispatch through the handler table, the control messages handled
// at the receiver, the ipc interface's arguments and head filling, and sends
// over the loop-back link.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkLoopConn.h"
#include "BkTTm.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcCtl.h"
#include "IpcTrace.h"
#include "ScfgTestUtil.h"

using scfgtest::LogCapture;

namespace {

struct Got {
  std::vector<IpcMsgHead> heads;
  std::vector<std::string> bodies;
  std::vector<std::string> who;
  std::vector<IpcConnState> events;
  int complete = 0;
  std::vector<std::pair<int, int>> hostStates;
};
Got* g_got = nullptr;

void record(const char* who, IpcMsg* msg) {
  g_got->heads.push_back(msg->mHead);
  g_got->bodies.emplace_back(reinterpret_cast<char*>(msg->mBody), msg->mHead.mBodyLen);
  g_got->who.push_back(who);
}
void rowA(IpcEntity*, IpcConn*, IpcMsg* m, void*) { record("A", m); }
void rowB(IpcEntity*, IpcConn*, IpcMsg* m, void*) { record("B", m); }
void unknownMon(IpcEntity*, IpcConn*, IpcMsg* m, void*) { record("unknown", m); }
void eventMon(IpcEntity*, IpcConn*, IpcConnState st) { g_got->events.push_back(st); }
void completeMon(IpcEntity*) { ++g_got->complete; }
void hostMon(IpcEntity*, xHostID h, IpcHostState st) { g_got->hostStates.push_back({h, st}); }

constexpr xui32 ID_A = 0x01950001;
constexpr xui32 ID_B = 0x01950002;

// An application entity of host 1, block 7, instance 0 with the connection
// and handler sets, a loop-back link on the test world and a handler table
// whose id ID_A appears twice (A first). No segment: loop-back needs none.
class LoopEntity {
 public:
  explicit LoopEntity(xui16 relays = 2) : mConns(8, 8), mRdm(relays > 0 ? relays : 1, 1), mApp(16, 16), mRows(100, 100) {
    g_got = &mGot;
    mWorld = bkTestMainWorld();
    bkTTmInit(mWorld, TTM_100Msec);
    e.mWorld = mWorld;
    e.mChoice = IpcEntityChoice_App;
    e.mMyBState = IpcBlkState_INIT;
    e.mMyPhID.mHostID = 1;
    e.mMyPhID.mBlkID = 7;
    e.mMyPhID.mInstID = 0;
    e.mBlkIdIPCRDM = 2;
    e.mBlkIdIPCSM = 1;
    e.mRdmConnMaxNum = relays;
    e.mLoopConnQLen = 655360;
    e.mConnArray = &mConns;
    e.mRdmConnArray = &mRdm;
    e.mAppConnArray = &mApp;
    e.mMsgHandlerArray = &mRows;
    e.mUserPtr = this;
    e.mEventHandlerFn = eventMon;
    e.mNotifyInitCompleteFn = completeMon;
    e.mUnknownMsgHandleFn = unknownMon;
    IpcMsgHandler table[] = {{"A", ID_A, rowA, nullptr}, {"A2", ID_A, rowB, nullptr}, {"B", ID_B, nullptr, nullptr},
                             {nullptr, 0, nullptr, nullptr}};
    e.mRegisterMsgHandler(table);
    IpcConn tmpl;
    xui32 idx = 0;
    IpcConn* loop = mConns.mSet(&tmpl, nullptr, &idx);
    loop->mConnInit(&e, e.mMyPhID, IpcConnChoice_Loop, IpcConnClass_DontCare, IpcConnWith_App, uFalse, idx, 0);
    e.mLoopConn = loop;
    for (xui16 c = 0; c < relays; ++c) {
      IpcConn* r = mConns.mSet(&tmpl, nullptr, &idx);
      IpcPhysicalID ph = e.mMyPhID;
      ph.mBlkID = 2;
      ph.mInstID = c;
      r->mConnInit(&e, ph, IpcConnChoice_TCP, IpcConnClass_Client, IpcConnWith_IPCRDM, uTrue, idx, 0);
      mRdm.mISet(&r, c, nullptr, uTrue);
      r->mArrayID = c;
      mRelay.push_back(r);
    }
    mSm = mConns.mSet(&tmpl, nullptr, &idx);
    IpcPhysicalID sm = e.mMyPhID;
    sm.mBlkID = 1;
    mSm->mConnInit(&e, sm, IpcConnChoice_TCP, IpcConnClass_Client, IpcConnWith_IPCSM, uTrue, idx, 0);
    e.mSmConn = mSm;
  }
  ~LoopEntity() {
    if (e.mLoopConn != nullptr && e.mLoopConn->uc.mLoop != nullptr) bkLoopConnTerm(e.mLoopConn->uc.mLoop);
    bkt::runFor(mWorld, 20);
    if (g_IpcEntity == &e) g_IpcEntity = nullptr;
    g_got = nullptr;
  }
  bool connected() {
    return bkt::runUntil(mWorld, [&] { return mGot.events.size() == 1; }, 2000) &&
           mGot.events[0] == IpcConnState_CONNECTED;
  }
  bool waitMsgs(size_t n) {
    return bkt::runUntil(mWorld, [&] { return mGot.heads.size() >= n; }, 2000);
  }

  Got mGot;
  BkWorld* mWorld;
  IpcEntity e;
  IpcConnArray mConns;
  IpcConnPtrArray mRdm;
  IpcConnPtrArray mApp;
  IpcMsgHandlerArray mRows;
  std::vector<IpcConn*> mRelay;
  IpcConn* mSm;
};

IpcPhysicalID phOf(xui32 host, xui32 blk, xui32 inst, xui32 rdm = 15) { return ipcPhAddr(host, blk, inst, rdm); }

// A -7 answer for channel ch carrying timer id tm.
IpcMsg* resRdmChn(IpcMsg* m, xui16 ch, xui32 tm, xui16 ok = 1) {
  memset(&m->mHead, 0, sizeof(m->mHead));
  m->mHead.mMsgID = _IPC_MSG_ID_RES_RDM_CHN_;
  m->mHead.mBodyLen = sizeof(IpcInternalResRdmChnType);
  IpcInternalResRdmChnType b{ok, ch, tm};
  memcpy(m->mBody, &b, sizeof(b));
  return m;
}

// A running timer of the entity, as the -6 report would have started.
xui32 reportTimer(IpcEntity* e) {
  xui32 id = 0;
  bkTTmSet(600000, 0, [](BkTTm*) -> Boolean { return uTrue; }, e, &id, nullptr, 0, TTM_100Msec, 0);
  return id;
}

// ---------------------------------------------------------------------------

TEST(IpcReadiness, BlockStateTableAndCompletion) {
  LoopEntity t(2);
  IpcEntity& e = t.e;
  t.mSm->mPrimitive.mState = IpcConnState_CONNECTED;
  // Relay 0 up: PARTIAL, not complete.
  e.mCheckEntityState(t.mRelay[0], +1);
  EXPECT_EQ(e.mMyBState, IpcBlkState_PARTIAL);
  EXPECT_EQ(e.mRdmConnOkNum, 1);
  // Channel 0 confirmed and channel 1 confirmed (its link not yet up): the
  // confirmations count, so the entity completes (count 3 >= 2).
  IpcMsg m;
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 0, reportTimer(&e)), nullptr);
  EXPECT_EQ(t.mGot.complete, 0);  // registration of channel 1 still missing
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 1, reportTimer(&e)), nullptr);
  EXPECT_EQ(t.mGot.complete, 1);
  EXPECT_EQ(e.mIsComplete, uTrue);
  EXPECT_EQ(e.mRdmConnOkNum, 3);
  // Relay 1 up: ACTIVE (count 4); no second call.
  e.mCheckEntityState(t.mRelay[1], +1);
  EXPECT_EQ(e.mMyBState, IpcBlkState_ACTIVE);
  EXPECT_EQ(e.mRdmConnOkNum, 4);
  EXPECT_EQ(t.mGot.complete, 1);
  // One relay lost: SUSP, still complete; back: ACTIVE, no new call.
  e.mCheckEntityState(t.mRelay[1], -1);
  EXPECT_EQ(e.mMyBState, IpcBlkState_SUSP);
  EXPECT_EQ(e.mIsComplete, uTrue);
  e.mCheckEntityState(t.mRelay[1], +1);
  EXPECT_EQ(e.mMyBState, IpcBlkState_ACTIVE);
  EXPECT_EQ(t.mGot.complete, 1);
  // A relay event while the manager link is down breaks completion; the
  // next evaluation that finds the rule holding runs the monitor again.
  t.mSm->mPrimitive.mState = IpcConnState_CLOSE;
  e.mCheckEntityState(t.mRelay[0], -1);
  EXPECT_EQ(e.mIsComplete, uFalse);
  t.mSm->mPrimitive.mState = IpcConnState_CONNECTED;
  e.mCheckEntityState(t.mRelay[0], +1);
  EXPECT_EQ(e.mIsComplete, uTrue);
  EXPECT_EQ(t.mGot.complete, 2);
  // The manager link lost: block state NULL, and NULL stays.
  e.mCheckEntityState(t.mSm, -1);
  EXPECT_EQ(e.mMyBState, IpcBlkState_NULL);
  e.mCheckEntityState(t.mRelay[0], +1);
  EXPECT_EQ(e.mMyBState, IpcBlkState_NULL);
}

TEST(IpcReadiness, LossBeforeHandshakeDoesNotWrap) {
  LoopEntity t(2);
  IpcEntity& e = t.e;
  t.mSm->mPrimitive.mState = IpcConnState_CONNECTED;
  e.mRegRdmInfoOK[0] = e.mRegRdmInfoOK[1] = uTrue;
  e.mCheckEntityState(t.mRelay[0], -1);  // never counted
  EXPECT_EQ(e.mRdmConnOkNum, 0);
  EXPECT_EQ(e.mMyBState, IpcBlkState_INIT);
  EXPECT_EQ(e.mIsComplete, uFalse);
  EXPECT_EQ(t.mGot.complete, 0);
  e.mCheckEntityState(t.mRelay[0], +1);
  e.mCheckEntityState(t.mRelay[0], -1);
  e.mCheckEntityState(t.mRelay[0], -1);  // a second loss counts nothing
  EXPECT_EQ(e.mRdmConnOkNum, 0);
  EXPECT_EQ(e.mMyBState, IpcBlkState_INIT);
}

TEST(IpcReadiness, RelayChannelAnswers) {
  LoopEntity t(2);
  IpcEntity& e = t.e;
  t.mSm->mPrimitive.mState = IpcConnState_CONNECTED;
  LogCapture log;
  IpcMsg m;
  // Unknown timer id: nothing marked even with mIsOK.
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 0, 0x12345), nullptr);
  EXPECT_TRUE(log.has("<ipcInternalHandleIpcInternalResRdmChn> skPTmCancel(74565) Fail"));
  EXPECT_EQ(e.mRegRdmInfoOK[0], uFalse);
  EXPECT_EQ(e.mRdmConnOkNum, 0);
  // The same id twice: the second finds its timer gone.
  xui32 tm = reportTimer(&e);
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 0, tm), nullptr);
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 0, tm), nullptr);
  EXPECT_EQ(e.mRdmConnOkNum, 1);
  // Repeated confirmations with their own timers count twice.
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 0, reportTimer(&e)), nullptr);
  EXPECT_EQ(e.mRdmConnOkNum, 2);
  // Refused: timer ended, nothing marked.
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 1, reportTimer(&e), 0), nullptr);
  EXPECT_TRUE(log.has("Register RDM channel(1) Fail"));
  EXPECT_EQ(e.mRegRdmInfoOK[1], uFalse);
  // A channel past the relay count.
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, resRdmChn(&m, 2, reportTimer(&e)), nullptr);
  EXPECT_TRUE(log.has("<ipcInternalHandleIpcInternalResRdmChn> Invalid rdm ch_id (2)"));
  EXPECT_EQ(e.mRdmConnOkNum, 2);
  // A short body is refused.
  resRdmChn(&m, 0, reportTimer(&e));
  m.mHead.mBodyLen = 4;
  ipcInternalHandleIpcInternalResRdmChn(&e, t.mSm, &m, nullptr);
  EXPECT_EQ(e.mRdmConnOkNum, 2);
}

TEST(IpcConnMark, BottleneckAt99_100_101) {
  IpcConn c;
  struct Step {
    xui32 pkts;
    Boolean expect;
  } steps[] = {{100, uFalse}, {101, uTrue}, {100, uTrue}, {150, uTrue}, {99, uFalse}, {100, uFalse}, {0, uFalse}};
  for (const Step& s : steps) {
    c.mUpdateBottleNeck(s.pkts, 0, 0);
    EXPECT_EQ(c.mBottleNeck, s.expect) << s.pkts;
  }
}

// ---------------------------------------------------------------------------

TEST(IpcDispatch, FirstRowUnknownAndNullHandler) {
  LoopEntity t;
  IpcConn* loop = t.e.mLoopConn;
  IpcMsg m;
  memset(&m.mHead, 0, sizeof(m.mHead));
  m.mHead.mMsgID = ID_A;
  m.mMsgHandle(&t.e, loop);
  m.mHead.mMsgID = 0x01959999;
  m.mMsgHandle(&t.e, loop);
  {
    LogCapture log;
    m.mHead.mMsgID = ID_B;  // row without function: dropped, not unknown
    m.mMsgHandle(&t.e, loop);
    EXPECT_TRUE(log.has("msghandler = NULL"));
    t.e.mUnknownMsgHandleFn = nullptr;
    m.mHead.mMsgID = 0x01959999;
    m.mMsgHandle(&t.e, loop);
    EXPECT_TRUE(log.has("mEntity->mMsgHandlerHash->lookup(0x01959999) Fail"));
    m.mMsgHandle(nullptr, loop);
    EXPECT_TRUE(log.has("<IpcMsg::mMsgHandle> Invalid NULL Input"));
  }
  // -7 unhandled by the control layer goes to its row (the library's own).
  IpcMsgHandler* row = nullptr;
  ASSERT_EQ(t.e.mFindMsgHandleFnFromHandleArray(_IPC_MSG_ID_RES_RDM_CHN_, &row), uTrue);
  EXPECT_EQ(row->mMsgHandleFn, ipcInternalHandleIpcInternalResRdmChn);
  ASSERT_EQ(t.mGot.who.size(), 2u);
  EXPECT_EQ(t.mGot.who[0], "A");
  EXPECT_EQ(t.mGot.who[1], "unknown");
}

TEST(IpcDispatch, HostStateAndShortControlBodies) {
  LoopEntity t;
  IpcConn* loop = t.e.mLoopConn;
  IpcMsg m;
  memset(&m, 0, sizeof(IpcMsgHead) + 64);
  m.mHead.mMsgID = _IPC_MSG_ID_NTF_HOST_STATE_CHG_;
  m.mHead.mBodyLen = 8;
  IpcInternalNtfHostStateChangeType b{};
  b.mHostID = 3;
  b.mHostState = IpcHostState_DISCONN;
  memcpy(m.mBody, &b, sizeof(b));
  {
    LogCapture log;
    m.mMsgHandle(&t.e, loop);  // no monitor: consumed with a line
    EXPECT_TRUE(log.has("host(3) st(") && log.has("but cbFn is NULL"));
  }
  t.e.mNotifyHostStateFn = hostMon;
  m.mMsgHandle(&t.e, loop);
  ASSERT_EQ(t.mGot.hostStates.size(), 1u);
  EXPECT_EQ(t.mGot.hostStates[0], std::make_pair(3, static_cast<int>(IpcHostState_DISCONN)));
  m.mHead.mBodyLen = 2;  // short: consumed, no call
  m.mMsgHandle(&t.e, loop);
  EXPECT_EQ(t.mGot.hostStates.size(), 1u);
  // A -13 with an empty body goes on to the table (here the monitor).
  m.mHead.mMsgID = _IPC_MSG_ID_CTL_SET_LOG_;
  m.mHead.mBodyLen = 0;
  m.mMsgHandle(&t.e, loop);
  EXPECT_EQ(t.mGot.who.size(), 1u);
  // Short and oversized -10 are consumed without a forward.
  m.mHead.mMsgID = _IPC_MSG_ID_REQ_TRACE_RTE_;
  m.mHead.mBodyLen = 100;
  m.mMsgHandle(&t.e, loop);
  EXPECT_EQ(t.mGot.who.size(), 1u);
}

// ---------------------------------------------------------------------------

TEST(IpcApi, ArgumentsWithoutEntity) {
  ASSERT_EQ(g_IpcEntity, nullptr);
  LogCapture log;
  int rdm = 0;
  IpcMsg m;
  void* up = nullptr;
  BkIPvMode mode;
  xui32 num = 0;
  IpcMsgHandler row{"x", 1, rowA, nullptr};
  IpcAddrID a;
  a.value = phOf(1, 7, 0).value;
  struct Case {
    IpcRtn got;
    const char* line;
  } cases[] = {
      {ipcInitOptSetDefault(nullptr), "ipcInit : null input("},
      {ipcSetDefault(nullptr), "ipcSetDefault : null input("},
      {ipcSetUnknownMsgMon(unknownMon), "ipcSetUnknownMsgMon : null inpu("},
      {ipcSetEventMon(eventMon), "ipcSetEventMon : null inpu("},
      {ipcSetHostStateMon(hostMon), "ipcSetHostStateMon : null inpu("},
      {ipcSetInitCompleteMon(completeMon), "ipcSetInitCompleteMon : null inpu("},
      {ipcRegMsgHandler(&row), "ipcRegMsgHandler : have no IpcEntity object. First call ipcInit()"},
      {ipcGetUserPtr(&up), "ipcGetUserPtr : null input("},
      {ipcGetUserPtr(nullptr, &up), "ipcGetUserPtr : null input("},
      {ipcSend(nullptr, &rdm), "ipcSend : null input ("},
      {ipcSend(&m, &rdm), "ipcSend : have no IpcEntity object. First call ipcInit()"},
      {ipcSend2Phy(1, 0, phOf(1, 7, 0), nullptr), "ipcSend2Phy : null input("},
      {ipcSend2Phy(1, 0, phOf(1, 7, 0), &rdm), "ipcSend2Phy : have no IpcEntity object["},
      {ipcSend2VC(1, 0, IpcVirClustID{}, IpcVirClustID{}, &rdm), "ipcSend2VC : have no IpcEntity object["},
      {ipcSend2VS(1, 0, IpcVirServerID{}, IpcVirServerID{}, nullptr), "ipcSend2VS : null input("},
      {ipcDirectSend(1, 0, nullptr), "ipcDirectSend : null input("},
      {ipcIsDestOK(1, 7, 0), "ipcIsDestOK : have no IpcEntity object. First call ipcInit()"},
      {ipcGetDestBlkNum(a, &num), "ipcGetDestBlkNum : null input("},
      {ipcGetIPvMode(&mode), "ipcGetIPvMode : have no IpcEntity object. First call ipcInit()"},
      {ipcFindConn(a, nullptr), ""},
      {ipcReqDisConn(a), "ipcReqDisConn : have no IpcEntity. First call ipcInit()"},
      {ipcReqDisConn(1, nullptr, 0), "ipcReqDisConn : null input("},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, ipcRtn_BADVAL) << c.line;
    EXPECT_TRUE(log.has(c.line)) << c.line;
  }
  IpcInitOpt io;
  ASSERT_EQ(ipcInitOptSetDefault(&io), ipcRtn_SUCCESS);
  EXPECT_EQ(io.mConnQLen, 655360u);
  EXPECT_EQ(io.mIntraConnNum, 4u);
  EXPECT_EQ(io.mOutBuffSize, 655360u);
  IpcConnOpt co;
  ASSERT_EQ(ipcSetDefault(&co), ipcRtn_SUCCESS);
  EXPECT_EQ(co.mReconnect, uTrue);
  EXPECT_EQ(co.mRetryTout, 500u);
  EXPECT_EQ(co.mRemotePort, 0);
}

TEST(IpcApi, MonitorsRowsAndUserPointers) {
  LoopEntity t;
  g_IpcEntity = &t.e;
  EXPECT_EQ(ipcSetInitCompleteMon(nullptr), ipcRtn_SUCCESS);
  EXPECT_EQ(t.e.mNotifyInitCompleteFn, nullptr);
  EXPECT_EQ(ipcSetHostStateMon(hostMon), ipcRtn_SUCCESS);
  EXPECT_EQ(t.e.mNotifyHostStateFn, hostMon);
  LogCapture log;
  IpcMsgHandler dup{"dupA", ID_A, rowB, nullptr};
  EXPECT_EQ(ipcRegMsgHandler(&dup), ipcRtn_ALREADY);
  EXPECT_TRUE(log.has("ipcRegMsgHandler : already registered A"));
  IpcMsgHandler fresh{"C", 0x01950003, rowB, nullptr};
  EXPECT_EQ(ipcRegMsgHandler(&fresh), ipcRtn_SUCCESS);
  IpcMsgHandler* found = nullptr;
  ASSERT_EQ(t.e.mFindMsgHandleFnFromHandleArray(ID_A, &found), uTrue);
  EXPECT_EQ(found->mMsgHandleFn, rowA);
  void* up = nullptr;
  EXPECT_EQ(ipcGetUserPtr(&up), ipcRtn_SUCCESS);
  EXPECT_EQ(up, &t);
  t.e.mLoopConn->mUserPtr = &up;
  EXPECT_EQ(ipcGetUserPtr(t.e.mLoopConn, &up), ipcRtn_SUCCESS);
  EXPECT_EQ(up, static_cast<void*>(&up));
  BkIPvMode mode;
  EXPECT_EQ(ipcGetIPvMode(&mode), ipcRtn_BADVAL);  // a shell is no valid entity
  EXPECT_TRUE(log.has("ipcGetIPvMode : IpcEntity is not valid"));
}

// Lookups by host, block and instance on an application entity: the manager
// and relay blocks go to their own references, the own address to the
// loop-back record, anything else to the application set whatever the
// state; then releases by address.
TEST(IpcEntityConn, FindConnAndReleaseByAddress) {
  LoopEntity t;
  IpcConn tmpl;
  xui32 idx = 0;
  IpcConn* app = t.mConns.mSet(&tmpl, nullptr, &idx);
  app->mConnInit(&t.e, phOf(1, 9, 3), IpcConnChoice_TCP, IpcConnClass_Client, IpcConnWith_App, uFalse, idx, 0);
  ASSERT_EQ(t.e.mSet2AppArray(app), uTrue);
  LogCapture log;
  struct Row {
    xui32 host, blk, inst;
    IpcConn* want;
    const char* line;
  } rows[] = {
      {1, 1, 0, t.mSm, nullptr},
      {1, 2, 1, t.mRelay[1], nullptr},
      {1, 2, 5, nullptr, "<IpcEntity::mFindConn> mRdmConnArray->mFind(5) Fail."},
      {1, 7, 0, t.e.mLoopConn, nullptr},
      {1, 9, 3, app, nullptr},  // closed, still found by its address
      {1, 9, 4, nullptr, "<IpcEntity::mFindConn> mFindAppConn("},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(t.e.mFindConn(r.host, r.blk, r.inst), r.want) << r.host << "/" << r.blk << "/" << r.inst;
    if (r.line != nullptr) {
      EXPECT_TRUE(log.has(r.line)) << r.line;
    }
  }
  t.e.mChoice = IpcEntityChoice_IPCSM;
  EXPECT_EQ(t.e.mFindConn(1, 1, 0), nullptr);
  EXPECT_TRUE(log.has("<IpcEntity::mFindConn> Invalid conn find Name (IPCSM) for entity_IPCSM"));
  t.e.mChoice = IpcEntityChoice_App;

  EXPECT_EQ(t.e.mRequestDisConn(1, 9, 254), uFalse);
  EXPECT_TRUE(log.has("<IpcEntity::mRequestDisConn> not permitted instID(254)"));
  EXPECT_EQ(t.e.mRequestDisConn(1, 9, 255), uFalse);
  EXPECT_EQ(t.e.mRequestDisConn(1, 9, 4), uFalse);
  EXPECT_TRUE(log.has("<IpcEntity::mRequestDisConn> mFindConn(1,9,4) Fail"));
  const xui32 held = t.mApp.mHoldNum;
  EXPECT_EQ(t.e.mRequestDisConn(1, 9, 3), uTrue);
  EXPECT_EQ(t.mApp.mHoldNum, held - 1);
  EXPECT_EQ(t.e.mFindConn(1, 9, 3), nullptr);
  EXPECT_EQ(t.e.mRequestDisConn(1, 2, 1), uTrue);  // a relay record with its link already lost
  EXPECT_TRUE(log.has("<IpcEntity::mRequestDisConn> conn was already make_closed"));
  EXPECT_EQ(t.e.mFindConn(1, 2, 1), nullptr);
  EXPECT_NE(t.e.mFindConn(1, 2, 0), nullptr);

  g_IpcEntity = &t.e;
  IpcAddrID a;
  a.value = phOf(1, 2, 0).value;
  EXPECT_EQ(ipcReqDisConn(a), ipcRtn_BADVAL);
  EXPECT_TRUE(log.has("ipcReqDisConn : invalid adddress["));
  EXPECT_NE(t.e.mFindConn(1, 2, 0), nullptr);  // nothing released by address
}

TEST(IpcEntityConn, ConnFdOfRecordsWithoutSocket) {
  LoopEntity t;
  LogCapture log;
  EXPECT_EQ(ipcUtilGetConnFd(t.e.mLoopConn), -1);
  EXPECT_TRUE(log.has("Invalid choice(") && log.has(") for ipcUtilGetConnFd()"));
  EXPECT_EQ(ipcUtilGetConnFd(t.mRelay[0]), -1);  // link not (yet) made
  EXPECT_TRUE(log.has("ipcUtilGetConnFd : get connInfo fail"));
  EXPECT_EQ(ipcUtilGetConnFd(nullptr), -1);
}

TEST(IpcApi, LoopBackSendsSequenceNumbersAndHeads) {
  LoopEntity t;
  ASSERT_TRUE(t.connected());
  g_IpcEntity = &t.e;
  xui32 seq0 = g_IpcSeqNum;
  static IpcMsg m;
  m.mHead.mUserParm = 0xA5A5A5A5;
  memcpy(m.mBody, "hello", 5);
  int rdm = -1;
  IpcPhysicalID self = phOf(1, 7, 0);
  ASSERT_EQ(ipcSend2Phy(ID_A, 5, self, &rdm, &m), ipcRtn_SUCCESS);
  EXPECT_EQ(rdm, 1);  // relay field 15 answers 1
  ASSERT_EQ(ipcSend2Phy(ID_A, 5, phOf(1, 7, 0, 3), &rdm, &m), ipcRtn_SUCCESS);
  EXPECT_EQ(rdm, 3);
  ASSERT_EQ(ipcSend2Phy(ID_A, 5, self, &rdm, &m, 7), ipcRtn_SUCCESS);
  EXPECT_EQ(g_IpcSeqNum, seq0 + 2);
  // ipcDirectSend keeps the addresses the buffer holds.
  m.mHead.mSrcID.value = 0x0F010203;
  m.mHead.mDestID.value = self.value;
  ASSERT_EQ(ipcDirectSend(ID_A, 3, t.e.mLoopConn, &m, 9), ipcRtn_SUCCESS);
  ASSERT_TRUE(t.waitMsgs(4));
  EXPECT_EQ(t.mGot.heads[0].mSeqNum, seq0);
  EXPECT_EQ(t.mGot.heads[1].mSeqNum, seq0 + 1);
  EXPECT_EQ(t.mGot.heads[2].mSeqNum, 7u);
  EXPECT_EQ(t.mGot.heads[3].mSeqNum, 9u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.mGot.heads[i].mSrcID.value, self.value);
    EXPECT_EQ(t.mGot.heads[i].mUserParm, 0xA5A5A5A5u);  // kept
    EXPECT_EQ(t.mGot.bodies[i], "hello");
    EXPECT_EQ(t.mGot.who[i], "A");
  }
  EXPECT_EQ(t.mGot.heads[3].mSrcID.value, 0x0F010203u);
  EXPECT_EQ(t.mGot.bodies[3], "hel");
  // Without a segment anything not for loop-back fails.
  LogCapture log;
  EXPECT_EQ(ipcSend2Phy(ID_A, 5, phOf(2, 7, 0), &rdm, &m), ipcRtn_BADVAL);
  EXPECT_EQ(rdm, -1);
  EXPECT_TRUE(log.has("<IpcEntity::mSend> shm is not ready yet"));
}

TEST(IpcApi, LoopBackLargestMessageAndLogCommand) {
  LoopEntity t;
  ASSERT_TRUE(t.connected());
  static IpcMsg m;
  std::string body(IPC_MSG_TCP_BODY_MAX, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  memcpy(m.mBody, body.data(), body.size());
  int rdm = -1;
  ASSERT_EQ(ipcSend2Phy(ID_A, static_cast<xui16>(body.size()), phOf(1, 7, 0), &rdm, &m, 0, &t.e), ipcRtn_SUCCESS);
  ASSERT_TRUE(t.waitMsgs(1));
  EXPECT_EQ(t.mGot.bodies[0], body);
  // -13 over loop-back: applied, answered with -14 (seq and user word
  // kept) on the same link; the answer reaches the unknown monitor.
  LogCapture log(L_MIN | L_INFO);  // restores the levels the command changes
  IpcMsg& r = m;
  memset(&r.mHead, 0, sizeof(r.mHead));
  r.mHead.mMsgID = _IPC_MSG_ID_CTL_SET_LOG_;
  r.mHead.mSrcID.value = phOf(1, 7, 0).value;
  r.mHead.mDestID.value = phOf(1, 7, 0).value;
  r.mHead.mSeqNum = 77;
  r.mHead.mUserParm = 0x1234;
  const char cmd[] = "+DEB1";
  memcpy(r.mBody, cmd, sizeof(cmd));
  r.mHead.mBodyLen = sizeof(cmd);
  ASSERT_EQ(ipcSend(&r, &rdm, nullptr, &t.e), ipcRtn_SUCCESS);
  // Without NUL inside the body, and longer than 511: refused, answer 0.
  memset(r.mBody, 'a', 600);
  r.mHead.mBodyLen = 5;
  ASSERT_EQ(ipcSend(&r, &rdm, nullptr, &t.e), ipcRtn_SUCCESS);
  r.mBody[599] = '\0';
  r.mHead.mBodyLen = 600;
  ASSERT_EQ(ipcSend(&r, &rdm, nullptr, &t.e), ipcRtn_SUCCESS);
  ASSERT_TRUE(t.waitMsgs(4));
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(t.mGot.heads[i].mMsgID, _IPC_MSG_ID_RES_SET_LOG_);
    EXPECT_EQ(t.mGot.heads[i].mSeqNum, 77u);
    EXPECT_EQ(t.mGot.heads[i].mUserParm, 0x1234u);
    EXPECT_EQ(t.mGot.heads[i].mBodyLen, 4u);
  }
  xui32 res[3];
  for (int i = 0; i < 3; ++i) memcpy(&res[i], t.mGot.bodies[i + 1].data(), 4);
  EXPECT_EQ(res[0], 1u);
  EXPECT_NE(g_logLev & L_DEB1, 0u);
  EXPECT_EQ(res[1], 0u);
  EXPECT_EQ(res[2], 0u);
  EXPECT_EQ(log.count("ipcInternalSetLog: refused log command"), 2);
}

TEST(IpcTrace, AtTheLastHopAndBackAtTheRequester) {
  LoopEntity t;
  ASSERT_TRUE(t.connected());
  static IpcMsg m;
  memset(&m, 0, sizeof(IpcMsgHead) + sizeof(IpcInternalReqTraceRteType));
  IpcInternalReqTraceRteType* req = reinterpret_cast<IpcInternalReqTraceRteType*>(m.mBody);
  IpcAddrID self;
  self.value = phOf(1, 7, 0).value;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ipcTraceAddDest(req, self), uTrue);
  EXPECT_EQ(ipcTraceAddDest(req, self), uFalse);  // the seventeenth
  req->mMaxDest = 1;
  req->mSrcID = self;
  m.mHead.mMsgID = _IPC_MSG_ID_REQ_TRACE_RTE_;
  m.mHead.mSrcID = self;
  m.mHead.mDestID = self;
  m.mHead.mBodyLen = sizeof(IpcInternalReqTraceRteType);
  // Last destination: turned back to the requester (ourselves) over
  // loop-back; there it has ended and reaches the unknown monitor with two
  // history records.
  m.mMsgHandle(&t.e, t.e.mLoopConn);
  ASSERT_TRUE(t.waitMsgs(1));
  EXPECT_EQ(t.mGot.heads[0].mMsgID, _IPC_MSG_ID_REQ_TRACE_RTE_);
  const IpcInternalReqTraceRteType* back = reinterpret_cast<const IpcInternalReqTraceRteType*>(t.mGot.bodies[0].data());
  EXPECT_EQ(back->mCurDest, 1);
  EXPECT_EQ(back->mNextHistory, 2);
  EXPECT_EQ(back->mHistory[0].mBlockID, self.value);
  // A full history at an ended request stays at 64 records.
  req->mCurDest = 1;
  req->mNextHistory = 64;
  m.mMsgHandle(&t.e, t.e.mLoopConn);
  EXPECT_EQ(req->mNextHistory, 64);
  // A full history on the way becomes a failure report to the requester.
  req->mCurDest = 0;
  req->mMaxDest = 2;
  req->mNextHistory = 64;
  m.mMsgHandle(&t.e, t.e.mLoopConn);
  ASSERT_TRUE(t.waitMsgs(3));
  const IpcInternalReqTraceRteType* fail = reinterpret_cast<const IpcInternalReqTraceRteType*>(t.mGot.bodies[2].data());
  EXPECT_LT(fail->mFinalSendResultCode, 0);
  EXPECT_EQ(fail->mNextHistory, 64);
  // More than 16 destinations: dropped.
  LogCapture log;
  req->mMaxDest = 17;
  m.mMsgHandle(&t.e, t.e.mLoopConn);
  EXPECT_TRUE(log.has("too many destinations(17/16)"));
}

}  // namespace

namespace {

TEST(IpcStatistics, PeriodSkipsServers) {
  LoopEntity t(2);
  IpcEntity& e = t.e;
  IpcConn server;
  server.mPrimitive.mClass = IpcConnClass_Server;
  server.mStatCur.mRxPkt = 5;
  IpcConn* sp = &server;
  t.mApp.mISet(&sp, 0, nullptr, uTrue);
  IpcConn app;
  app.mPrimitive.mClass = IpcConnClass_GClient;
  app.mStatCur.mRxPkt = 6;
  app.mStatCur.mTxQMaxByte = 100;
  IpcConn* ap = &app;
  t.mApp.mISet(&ap, 3, nullptr, uTrue);
  t.mRelay[1]->mStatCur.mRxByte = 77;
  t.mSm->mStatCur.mRxPkt = 2;
  e.mLoopConn->mStatCur.mRxPkt = 1;
  LogCapture log;
  BkTTm tm{};
  tm.mUserPtr = &e;
  EXPECT_EQ(ipcInternalStatisticsReportCb(&tm), uTrue);
  EXPECT_EQ(server.mStatCur.mRxPkt, 5u);  // a listening server keeps its counters
  EXPECT_EQ(server.mStatPrev.mRxPkt, 0u);
  EXPECT_EQ(app.mStatPrev.mRxPkt, 6u);
  EXPECT_EQ(app.mStatPrev.mTxQMaxByte, 100u);
  EXPECT_EQ(app.mStatCur.mRxPkt, 0u);
  EXPECT_EQ(t.mRelay[1]->mStatPrev.mRxByte, 77u);
  EXPECT_EQ(t.mRelay[1]->mStatCur.mRxByte, 0u);
  EXPECT_EQ(t.mSm->mStatPrev.mRxPkt, 2u);
  EXPECT_EQ(e.mLoopConn->mStatPrev.mRxPkt, 1u);
  EXPECT_EQ(log.count("report: "), 5);
  tm.mUserPtr = nullptr;
  EXPECT_EQ(ipcInternalStatisticsReportCb(&tm), uFalse);
}

}  // namespace
