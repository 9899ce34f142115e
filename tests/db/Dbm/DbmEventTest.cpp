// The client without its IPC side: handler registration and delivery of
// DB_rsDbmOp bodies, the reaction to each status change, and the reconnect
// timer on the test world's 100 ms wheel driven tick by tick. A timer of one
// second set between ticks first fires on the 11th tick (the slot under way
// is the one it was set in), then on every 10th. The database connections
// are the real ones, on two dbsrv processes (127.0.0.1 and 127.0.0.2, one
// port) that a test starts when it wants a host's database up; what they did
// is read back from the layer's log lines.
#include <gtest/gtest.h>

#include "DbmTestUtil.h"
#include "ScfgTestUtil.h"
#include "XdiDbUtil.h"

namespace {

using scfgtest::LogCapture;

dbmtest::Seen g_seen;
int g_userA = 0, g_userB = 0;

void handlerA(DbmEvent* e) {
  g_seen.events.push_back(*e);
  g_seen.who.push_back("A");
}
void handlerB(DbmEvent* e) {
  g_seen.events.push_back(*e);
  g_seen.who.push_back("B");
}
// The framework's handler: every status event goes to dbmHndEvent.
void passOn(DbmEvent* e) {
  g_seen.events.push_back(*e);
  g_seen.who.push_back("passOn");
  dbmHndEvent(e);
}

// A client built as dbmOpen builds it, without an IPC entity.
class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = dbmtest::Seen();
    xdidb::pairSet(mDb);
    g_DbmEntity = new DbmEntity(mWheel.mWorld, nullptr, "TORQ", 0, ipcIDMake(1, 7, 0), uFalse);
    ASSERT_EQ(g_DbmEntity->mIsValid, uTrue);
  }
  void TearDown() override {
    dbmClose();
    xdiVuvuzureDisconnect(const_cast<char*>("DB_C0"));
  }

  // Hands a DB_rsDbmOp to the client as the IPC layer does.
  void deliver(std::unique_ptr<IpcMsg> m) { dbmRecvIpcMsg(&mShell.e, &mConn, m.get(), nullptr); }
  void status(xui16 idx, DbmStatus cur, DbmStatus old) {
    deliver(dbmtest::rsDbmOp(dbmEventType_DB_STATUS_CHANGED, idx, cur, old));
  }
  // Connect attempts so far, as host numbers; closes of the main
  // connection; reconnects that found it up.
  std::string hosts() const { return xdidb::attempts(mLog); }
  int attempts() const { return static_cast<int>(hosts().size()); }
  int closes() const { return mLog.count("mCloseDbConn> CLOSE DB CONNECT"); }
  int ups() const { return mLog.count("gXdiConn is already exist"); }
  bool quiet() const { return attempts() == 0 && closes() == 0 && ups() == 0; }

  xdidb::DbPair mDb;
  LogCapture mLog{scfgtest::ALL_LEVELS, APP | LIBXDI};
  dbmtest::Wheel mWheel;
  dbmtest::Shell mShell;
  IpcConn mConn;
};

TEST_F(Client, RegistrationKeepsOneSlotPerTypeAndGrows) {
  LogCapture& log = mLog;
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, handlerA, &g_userA), dbmRtn_SUCCESS);
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, handlerB, &g_userB), dbmRtn_SUCCESS);
  EXPECT_EQ(g_DbmEntity->mMsgArray->mHoldNum, 1u);
  EXPECT_EQ(log.count("mRegEvent> event(DB_STATUS_CHANGED) registartion handle("), 1);
  EXPECT_EQ(log.count("mRegEvent> event(DB_STATUS_CHANGED) update handle("), 1);

  // The new handler runs, with the user pointer of the first registration;
  // the body's fields come from their offsets, the pointer bytes are not read.
  status(1, dbmStatus_DB_ABNORMAL, dbmStatus_DB_NORMAL);
  ASSERT_EQ(g_seen.who.size(), 1u);
  EXPECT_EQ(g_seen.who[0], "B");
  const DbmEvent& e = g_seen.events[0];
  EXPECT_EQ(e.mType, dbmEventType_DB_STATUS_CHANGED);
  EXPECT_EQ(e.mUserPtr, &g_userA);
  EXPECT_EQ(e.u.mStatus.mDbHostIdx, 1);
  EXPECT_EQ(e.u.mStatus.mCurStatus, dbmStatus_DB_ABNORMAL);
  EXPECT_EQ(e.u.mStatus.mOldStatus, dbmStatus_DB_NORMAL);
  EXPECT_TRUE(log.has("mCallback> DB EVENT occurred: type(DB_STATUS_CHANGED) DB STATUS CHANGED: "
                      "mOldStatus(DB_NORMAL) -> mCurStatus(DB_ABNORMAL)"));
  EXPECT_TRUE(log.has("dbmRecvIpcMsg> recv DB_rsDbmOp mType(DB_STATUS_CHANGED)"));

  // Any type can be registered; the fourth grows the table by one slot.
  ASSERT_EQ(dbmRegEvent(dbmEventType_SERVICE, handlerA, nullptr), dbmRtn_SUCCESS);
  ASSERT_EQ(dbmRegEvent(dbmEventType_MAX_COUNT, handlerA, nullptr), dbmRtn_SUCCESS);
  EXPECT_EQ(log.count("oldMaxEleNum"), 0);
  ASSERT_EQ(dbmRegEvent(static_cast<DbmEventType>(77), handlerA, nullptr), dbmRtn_SUCCESS);
  EXPECT_EQ(g_DbmEntity->mMsgArray->mMaxEleNum, 4u);
  EXPECT_EQ(log.count("dbmMsgArrayGrowFn> oldMaxEleNum(3) -> mMaxEleNum(4)"), 1);
  EXPECT_TRUE(log.has("event(unknown[77]) registartion handle("));

  EXPECT_EQ(dbmRegEvent(dbmEventType_SERVICE, nullptr, nullptr), dbmRtn_BADARG);
  EXPECT_TRUE(log.has("dbmRegEvent> failed by invalid input: g_DbmEntity(0x"));
}

// Only status events of 32 bytes or more from DB_rsDbmOp reach a handler.
TEST_F(Client, WhatIsDroppedOnReceipt) {
  LogCapture& log = mLog;
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, handlerA, &g_userA), dbmRtn_SUCCESS);
  ASSERT_EQ(dbmRegEvent(dbmEventType_SERVICE, handlerB, &g_userB), dbmRtn_SUCCESS);
  struct Case {
    const char* name;
    std::unique_ptr<IpcMsg> msg;
    const char* line;
  };
  Case cases[] = {
      {"service event", dbmtest::rsDbmOp(dbmEventType_SERVICE, 1, 0, 0), "recv DB_rsDbmOp mType(SERVICE)"},
      {"unknown type", dbmtest::rsDbmOp(9, 0, 2, 4), "recv DB_rsDbmOp mType(unknown[9])"},
      {"other id", dbmtest::rsDbmOp(1, 0, 2, 4, 32, 0x02000BC7), "dbmRecvIpcMsg> unknown mMsgID(0x02000bc7)"},
      {"short body", dbmtest::rsDbmOp(1, 0, 2, 4, 31), "dbmRecvIpcMsg> short DB_rsDbmOp body(31 < 32), dropped"},
      {"empty body", dbmtest::rsDbmOp(1, 0, 2, 4, 0), "dbmRecvIpcMsg> short DB_rsDbmOp body(0 < 32), dropped"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    deliver(std::move(c.msg));
    EXPECT_TRUE(log.has(c.line)) << log.text();
    EXPECT_TRUE(g_seen.who.empty());
  }
  auto m = dbmtest::rsDbmOp(1, 0, 2, 4);
  log.clear();
  dbmRecvIpcMsg(&mShell.e, &mConn, nullptr, nullptr);
  dbmRecvIpcMsg(nullptr, &mConn, m.get(), nullptr);
  EXPECT_EQ(log.count("dbmRecvIpcMsg> invalid parameter: ipcEntity("), 2);
  EXPECT_TRUE(g_seen.who.empty());

  // A status event without a registered handler; no client at all.
  DbmEntity* saved = g_DbmEntity;
  g_DbmEntity = new DbmEntity(mWheel.mWorld, nullptr, "TORQ", 0, ipcIDMake(1, 7, 0), uFalse);
  status(0, dbmStatus_DB_NORMAL, dbmStatus_DB_ABNORMAL);
  EXPECT_TRUE(log.has("mCallback> Event(DB_STATUS_CHANGED) is not registered"));
  dbmClose();
  status(0, dbmStatus_DB_NORMAL, dbmStatus_DB_ABNORMAL);
  EXPECT_TRUE(log.has("dbmRecvIpcMsg> invalid DbmEntity: DbmEntity((nil))"));
  EXPECT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, handlerA, nullptr), dbmRtn_BADARG);
  EXPECT_EQ(dbmReqEvent(dbmEventType_DB_STATUS_CHANGED), dbmRtn_BADARG);
  EXPECT_TRUE(log.has("dbmReqEvent> failed by null g_DbmEntity((nil))"));
  g_DbmEntity = saved;

  // A request needs the IPC side.
  EXPECT_EQ(dbmReqEvent(dbmEventType_DB_STATUS_CHANGED), dbmRtn_ERROR);
  EXPECT_TRUE(log.has("mReqEvent> failed by null mIpcEntity((nil))"));
  EXPECT_TRUE(log.has("dbmReqEvent> mRqEvent failed: event(DB_STATUS_CHANGED)"));
  EXPECT_TRUE(g_seen.who.empty());
}

// Pairs that do not act: logged, nothing else.
TEST_F(Client, OtherStatusPairsDoNothing) {
  LogCapture& log = mLog;
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, nullptr), dbmRtn_SUCCESS);
  struct Case {
    xui32 old, cur;
    const char* line;
  } cases[] = {
      {1, 2, "DB STATUS CHANGED: DB_INIT -> DB_NORMAL: do nothing"},
      {2, 2, "DB STATUS CHANGED: DB_NORMAL -> DB_NORMAL: do nothing"},
      {4, 4, "DB STATUS CHANGED: DB_ABNORMAL -> DB_ABNORMAL: do nothing"},
      {2, 8, "DB STATUS CHANGED: DB_NORMAL -> DB_REPGAP: do nothing"},
      {8, 2, "DB STATUS CHANGED: DB_REPGAP -> DB_NORMAL: do nothing"},
      {16, 4, "DB STATUS CHANGED: DB_OVERLOAD -> DB_ABNORMAL: do nothing"},
      {2, 16, "DB STATUS CHANGED: DB_NORMAL -> DB_OVERLOAD: do nothing"},
      {4, 1, "DB STATUS CHANGED: DB_ABNORMAL -> DB_INIT: do nothing"},
      {3, 2, "DB STATUS CHANGED: unknown[3] -> DB_NORMAL: do nothing"},
      {4, 6, "DB STATUS CHANGED: DB_ABNORMAL -> unknown[6]: do nothing"},
  };
  gXdiConn.mDbConn.mConnStatus = 1;
  for (const Case& c : cases) {
    log.clear();
    status(1, static_cast<DbmStatus>(c.cur), static_cast<DbmStatus>(c.old));
    EXPECT_EQ(log.count(c.line), 1) << c.line << "\n" << log.text();
    EXPECT_EQ(g_DbmEntity->mTimerId, 0u);
  }
  mWheel.tick(30);
  EXPECT_TRUE(quiet());
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 1);
  EXPECT_EQ(g_seen.who.size(), 10u);

  EXPECT_EQ(dbmHndEvent(nullptr), dbmRtn_BADARG);
  DbmEvent service{};
  service.mType = dbmEventType_SERVICE;
  EXPECT_EQ(dbmHndEvent(&service), dbmRtn_ERROR);
  EXPECT_TRUE(log.has("dbmHndEvent> Handle event(SERVICE) not implemented"));
}

// ABNORMAL -> NORMAL: the named host, one attempt a second from one second
// on; the first attempt that finds the connection up ends the timer.
TEST_F(Client, BackToNormalPointsAtTheHostAndReconnects) {
  LogCapture& log = mLog;
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, nullptr), dbmRtn_SUCCESS);
  gXdiConn.mDbConn.mConnStatus = 1;
  status(1, dbmStatus_DB_NORMAL, dbmStatus_DB_ABNORMAL);
  EXPECT_TRUE(log.has("dbmHndEvent> DB STATUS CHANGED: DB_ABNORMAL -> DB_NORMAL: do reconnect to DB"));
  EXPECT_TRUE(log.has("dbmHndReconnect> XDI_CHG_DBHOST succeed: dbHostIdx=1"));
  EXPECT_TRUE(log.has("dbmHndReconnect> dbmSetTimer succeed for dbmReconnect"));
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 1);
  EXPECT_NE(g_DbmEntity->mTimerId, 0u);
  EXPECT_EQ(closes(), 0);

  mWheel.tick(10);
  EXPECT_TRUE(quiet());
  mWheel.tick(1);
  EXPECT_EQ(ups(), 1);
  EXPECT_EQ(attempts(), 0);
  EXPECT_EQ(g_DbmEntity->mTimerId, 0u);
  EXPECT_TRUE(log.has("dbmReconnect> XDI_RECONNECT succeed: cancel timer bkTTm{mTmID("));
  mWheel.tick(50);
  EXPECT_EQ(ups(), 1);
}

// NORMAL -> ABNORMAL: every connection closed at once, then attempts on the
// named host once a second until its database is up.
TEST_F(Client, FailureClosesAndRetriesEverySecond) {
  LogCapture& log = mLog;
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, nullptr), dbmRtn_SUCCESS);
  gXdiConn.mDbConn.mConnStatus = 1;
  gXdiConn.mRepConn[0].mConnStatus = 1;
  ASSERT_EQ(xdiChgDbHost(1), uTrue);
  status(0, dbmStatus_DB_ABNORMAL, dbmStatus_DB_NORMAL);
  EXPECT_TRUE(log.has("dbmHndEvent> DB STATUS CHANGED: DB_NORMAL -> DB_ABNORMAL: do disconnect to DB"));
  EXPECT_TRUE(log.has("dbmHndDisconnect> XDI_DISCONNECT will be executed"));
  EXPECT_EQ(closes(), 1);
  EXPECT_TRUE(log.has("mCloseRepConn> CLOSE REP CONNECT: conn(REP_C0) status(1->0)"));
  EXPECT_EQ(attempts(), 0);
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 0);
  EXPECT_EQ(gXdiConn.mRepConn[0].mConnStatus, 0);
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);

  mWheel.tick(10);
  EXPECT_EQ(attempts(), 0);
  mWheel.tick(1);
  EXPECT_EQ(attempts(), 1);
  mWheel.tick(19);
  EXPECT_EQ(attempts(), 2);
  mWheel.tick(1);
  EXPECT_EQ(attempts(), 3);
  EXPECT_EQ(log.count("dbmReconnect> XDI_RECONNECT failed(4): retry DB connect after 1 second"), 3);
  EXPECT_NE(g_DbmEntity->mTimerId, 0u);

  // Host 1's database starts: the next attempt connects and the timer ends.
  ASSERT_TRUE(mDb.start(0));
  mWheel.tick(10);
  EXPECT_EQ(attempts(), 4);
  EXPECT_EQ(gXdiConn.mDbConn.mConnStatus, 1);
  EXPECT_EQ(g_DbmEntity->mTimerId, 0u);
  EXPECT_EQ(mDb.mSrv[0].count("ConnectEx db= user=TORQ"), 1);
  mWheel.tick(50);
  EXPECT_EQ(hosts(), "1111");
}

// A second transition while the timer runs starts it again: one timer, on
// the new host, counting from the new event.
TEST_F(Client, SecondTransitionRestartsTheOneTimer) {
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, nullptr), dbmRtn_SUCCESS);
  status(0, dbmStatus_DB_ABNORMAL, dbmStatus_DB_NORMAL);
  const xui32 first = g_DbmEntity->mTimerId;
  mWheel.tick(5);
  status(1, dbmStatus_DB_NORMAL, dbmStatus_DB_ABNORMAL);
  EXPECT_NE(g_DbmEntity->mTimerId, 0u);
  BkTTm old;
  EXPECT_NE(bkTTmGetUserTTm(first, &old), bkRtn_SUCCESS);  // the first one is gone
  mWheel.tick(10);  // the first timer would have fired by now
  EXPECT_EQ(attempts(), 0);
  mWheel.tick(1);
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(hosts(), "2");
  mWheel.tick(20);
  EXPECT_EQ(hosts(), "222");
}

// A host index beyond the two hosts is refused: the host in use stays, the
// timer still runs on it.
TEST_F(Client, HostIndexBeyondTheTwoHostsKeepsTheHost) {
  LogCapture& log = mLog;
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, nullptr), dbmRtn_SUCCESS);
  ASSERT_EQ(xdiChgDbHost(1), uTrue);
  status(7, dbmStatus_DB_NORMAL, dbmStatus_DB_ABNORMAL);
  EXPECT_TRUE(log.has("dbmHndReconnect> XDI_CHG_DBHOST fail: dbHostIdx=7"));
  EXPECT_TRUE(log.has("xdiChgDbHost> INVALID dbHostIdx(7): mDbHostIdx=1 kept(HOST1:127.0.0.1,HOST2:127.0.0.2)"));
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 1);
  mWheel.tick(11);
  EXPECT_EQ(hosts(), "2");

  log.clear();
  dbmChgDbHost(0);
  dbmChgDbHost(2);
  EXPECT_TRUE(log.has("dbmChgDbHost> XDI_CHG_DBHOST succeed: dbHostIdx=0"));
  EXPECT_TRUE(log.has("dbmChgDbHost> XDI_CHG_DBHOST fail: dbHostIdx=2"));
  EXPECT_EQ(gXdiConn.mConnScfg.mDbHostIdx, 0);
}

// Closing the client stops its timer: the handler would otherwise run on a
// freed client.
TEST_F(Client, CloseStopsTheReconnectTimer) {
  ASSERT_EQ(dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, passOn, nullptr), dbmRtn_SUCCESS);
  status(0, dbmStatus_DB_ABNORMAL, dbmStatus_DB_NORMAL);
  const xui32 id = g_DbmEntity->mTimerId;
  ASSERT_NE(id, 0u);
  dbmClose();
  EXPECT_EQ(g_DbmEntity, nullptr);
  BkTTm t;
  EXPECT_NE(bkTTmGetUserTTm(id, &t), bkRtn_SUCCESS);
  mWheel.tick(50);
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(attempts(), 0);
}

TEST_F(Client, TimerSetAndCancel) {
  LogCapture& log = mLog;
  unsigned int id = 0;
  EXPECT_EQ(dbmSetTimer(&id, 1, 0, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.has("dbmSetTimer> bkTTmSet failed("));
  EXPECT_EQ(dbmCancelTimer(&id), uTrue);  // none runs
  EXPECT_EQ(dbmCancelTimer(nullptr), uFalse);

  static int fired = 0;
  fired = 0;
  ASSERT_EQ(dbmSetTimer(&id, 2, 3, [](BkTTm*) -> Boolean { return ++fired, uTrue; }, &fired), uTrue);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(log.has("dbmSetTimer> bkTTmSet succeed(0): timerId("));
  mWheel.tick(20);
  EXPECT_EQ(fired, 0);
  mWheel.tick(1);
  EXPECT_EQ(fired, 1);
  const unsigned int was = id;
  EXPECT_EQ(dbmCancelTimer(&id), uTrue);
  EXPECT_EQ(id, 0u);
  char line[96];
  snprintf(line, sizeof(line), "dbmCancelTimer> bkTTmCancel succeed(0): timerId(0x%08x), explicitly reset timerId to 0",
           was);
  EXPECT_TRUE(log.has(line));
  mWheel.tick(60);
  EXPECT_EQ(fired, 1);
}

}  // namespace
