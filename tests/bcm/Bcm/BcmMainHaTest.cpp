// The frame's monitors on the cleared test frame: the HA decision table
// (callbacks, stored status, the reload before either callback, the OPTIONS
// contexts released on leaving active), events it does not act on, the end
// of IPC initialisation, the direct link to the replication manager
// recognised whatever its relay nibble, and database events.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ApTestLog.h"
#include "BcmOpt.h"
#include "BcmTestFrame.h"
#include "Dbm.h"

namespace {

// One entry per HA callback, filled by sRecord while the callback runs, so the test can see what
// the frame had stored and logged at that moment rather than after the handler returned.
struct HaCall {
  bool mSby2Act;
  HaStatus mCur;         // the status record handed over
  HaStatus mStoredThen;  // the cluster's stored status during the callback
  bool mReloadedBefore;  // the reload line was written before the callback
};
// Cleared in SetUp and before each table row. sLog points at the row's capture only while
// bcmHaEventHandler runs; when it is null, sRecord reports that no reload was seen.
std::vector<HaCall> sHaCalls;
ApTestLog* sLog = nullptr;

// Looks up the cluster by the event's vclust. When the frame has none, a fixed cast value goes
// into mStoredThen, so that any comparison with a row's stored status fails.
void sRecord(bool sby2Act, HaEventStatus* st) {
  BcmClustInfo* c = BcmMain::sInstance->mGetClustInfo(st->mVClustID);
  sHaCalls.push_back({sby2Act, st->mCurStatus, c != nullptr ? c->mHaStatus : static_cast<HaStatus>(0xDEAD),
                      sLog != nullptr && sLog->mHas("RELOAD SYSTEM PARAMETER")});
}
void sSby2Act(HaEventStatus* st) { sRecord(true, st); }
void sAct2Sby(HaEventStatus* st) { sRecord(false, st); }

// Counts calls of the shadow callback; each IPC row resets it to zero before calling the handler.
int sShadowCalls = 0;
void sInitShadow() { ++sShadowCalls; }

// Zeroes the whole event first, so every field the handler might read beyond type, vclust and the
// two statuses is zero.
HaEvent sStatusEvent(xui8 vclust, HaStatus oldSt, HaStatus curSt) {
  HaEvent ev;
  memset(&ev, 0, sizeof(ev));
  ev.mType = haEventType_HA_STATUS_CHANGED;
  ev.u.mStatus.mVClustID = vclust;
  ev.u.mStatus.mOldStatus = oldSt;
  ev.u.mStatus.mCurStatus = curSt;
  return ev;
}

// Every test starts from bcmTestFrame() with both HA callbacks installed. TearDown deletes any
// OPTIONS manager a test created and drops sLog, so nothing carries into the next test.
class BcmHa : public ::testing::Test {
 protected:
  void SetUp() override {
    mF = bcmTestFrame();
    mF->mCBList.mHaSby2ActFn = sSby2Act;
    mF->mCBList.mHaAct2SbyFn = sAct2Sby;
    sHaCalls.clear();
  }
  void TearDown() override {
    delete mF->mOptMgr;
    mF->mOptMgr = nullptr;
    sLog = nullptr;
  }
  BcmTestFrame* mF = nullptr;
};

TEST_F(BcmHa, StatusChangesFollowTheDecisionTable) {
  const HaStatus A = haStatus_ACTIVE, AA = haStatus_ACT_ALONE, S = haStatus_STANDBY, SA = haStatus_SBY_ALONE,
                 U = haStatus_UNKNOWN;
  struct Row {
    HaStatus mStored, mOld, mCur;
    int mCallback;  // 0 none, 1 standby-to-active, 2 active-to-standby
    HaStatus mStoredAfter;
  } rows[] = {
      {S, S, A, 1, A},     {U, U, A, 1, A},     {SA, SA, AA, 1, AA}, {A, A, AA, 0, A},  {AA, AA, A, 0, AA},
      {A, A, S, 2, S},     {AA, AA, SA, 2, SA}, {U, U, S, 2, S},     {S, S, SA, 0, S},  {SA, SA, S, 0, SA},
      // The event's old status decides, not the stored one.
      {S, A, AA, 0, S},
  };
  // Each row rebuilds the frame and its OPTIONS manager, so one row's stored status or released
  // contexts cannot leak into the next. Slot 0 serves vclust 3 with the row's stored status.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "old " << r.mOld << " new " << r.mCur);
    mF = bcmTestFrame();
    mF->mCBList.mHaSby2ActFn = sSby2Act;
    mF->mCBList.mHaAct2SbyFn = sAct2Sby;
    mF->mSetClust(0, 3, r.mStored);
    ASSERT_EQ(bcmOptInit(), uTrue);
    // The context's id is kept rather than the pointer, because rows that leave active release the
    // context and the pointer would then dangle.
    BcmOptCTX* opt = bcmOptAssignNewCTX(BCSM_DIR_originate, 3);
    ASSERT_NE(opt, nullptr);
    BcmBcsmId optId = opt->mBcsm.mCtxId;
    sHaCalls.clear();
    // sLog is set only around the handler call, so sRecord can check whether the reload line came
    // before the callback.
    ApTestLog log(L_MIN | L_CRIT | L_DEB0);
    sLog = &log;
    HaEvent ev = sStatusEvent(3, r.mOld, r.mCur);
    bcmHaEventHandler(&ev);
    sLog = nullptr;

    // A reload is expected exactly when the new status is ACTIVE or ACT_ALONE, whether or not a
    // callback runs. For example, row {A, A, AA} reloads, calls nothing and keeps A stored.
    bool newActive = r.mCur == A || r.mCur == AA;
    EXPECT_EQ(log.mHas("RELOAD SYSTEM PARAMETER"), newActive);
    EXPECT_TRUE(log.mHas("HA STATUS CHANGED ("));
    // The status change is framed by two banner lines of 72 asterisks each.
    EXPECT_EQ(log.mCount(std::string(72, '*')), 2);
    if (r.mCallback == 0) {
      EXPECT_TRUE(sHaCalls.empty());
      EXPECT_TRUE(log.mHas("<bcmHaEventHandler> : No Action"));
    } else {
      ASSERT_EQ(sHaCalls.size(), 1u);
      EXPECT_EQ(sHaCalls[0].mSby2Act, r.mCallback == 1);
      EXPECT_EQ(sHaCalls[0].mCur, r.mCur);
      // The gate follows the callback: the new status is stored after it.
      EXPECT_EQ(sHaCalls[0].mStoredThen, r.mStored);
      EXPECT_EQ(sHaCalls[0].mReloadedBefore, newActive);
    }
    // Rows without a callback keep their stored status. In row {S, A, AA} the event's A to AA is
    // active to active, so S stays even though it is a standby status.
    EXPECT_EQ(mF->mClustInfo[0].mHaStatus, r.mStoredAfter);
    // Leaving active ends the cluster's OPTIONS contexts; nothing else does.
    ApTestLog quiet(0);
    // The quiet capture silences the lookup's own logging. Only active-to-standby rows find the
    // context gone.
    EXPECT_EQ(bcmOptFindCTX(optId) == nullptr, r.mCallback == 2);
    // The manager is deleted here so that the next row's bcmOptInit starts from nothing.
    delete mF->mOptMgr;
    mF->mOptMgr = nullptr;
  }
}

TEST_F(BcmHa, EventsWithoutAStatusChangeOfAServedClusterChangeNothing) {
  mF->mSetClust(0, 3, haStatus_STANDBY);
  ApTestLog log(L_MIN | L_CRIT);
  // Only vclust 3 is served, so vclust 9 gets the no-clustInfo line and no reload.
  HaEvent ev = sStatusEvent(9, haStatus_STANDBY, haStatus_ACTIVE);
  bcmHaEventHandler(&ev);
  EXPECT_TRUE(log.mHas("<bcmHaEventHandler> : I have no clustInfo(9)"));
  EXPECT_FALSE(log.mHas("RELOAD SYSTEM PARAMETER"));

  ev = sStatusEvent(3, haStatus_STANDBY, haStatus_ACTIVE);
  ev.mType = haEventType_SERVICE;
  bcmHaEventHandler(&ev);
  ev.mType = haEventType_MODE_CHANGED;
  bcmHaEventHandler(&ev);
  EXPECT_TRUE(log.mHas("<bcmHaEventHandler> : Not Implemented Type("));
  // Of the SERVICE and MODE_CHANGED calls, only one writes the not-implemented line. Neither calls
  // back or changes the stored status.
  EXPECT_EQ(log.mCount("<bcmHaEventHandler> : Not Implemented Type("), 1);
  EXPECT_TRUE(sHaCalls.empty());
  EXPECT_EQ(mF->mClustInfo[0].mHaStatus, haStatus_STANDBY);
  // A null event is passed last; the test only requires that the call returns.
  bcmHaEventHandler(nullptr);
}

TEST_F(BcmHa, WithoutApplicationCallbacksTheStatusStillChanges) {
  // With a default callback list no callback runs, yet the stored status and the in-service answer
  // still follow the event.
  mF->mCBList = BcmCBList();
  mF->mSetClust(0, 3, haStatus_STANDBY);
  mF->mSetClust(1, 4, haStatus_ACTIVE);
  ApTestLog quiet(0);
  HaEvent ev = sStatusEvent(3, haStatus_STANDBY, haStatus_ACTIVE);
  bcmHaEventHandler(&ev);
  ev = sStatusEvent(4, haStatus_ACTIVE, haStatus_STANDBY);
  bcmHaEventHandler(&ev);
  EXPECT_EQ(mF->mClustInfo[0].mHaStatus, haStatus_ACTIVE);
  EXPECT_EQ(mF->mClustInfo[1].mHaStatus, haStatus_STANDBY);
  EXPECT_EQ(mF->mIsInService(3), uTrue);
  EXPECT_EQ(mF->mIsInService(4), uFalse);

  // No shadow callback either: the link coming up is only logged.
  DbmEntity* saved = g_DbmEntity;
  // The manager's destination equals the connection's address, but mInitShadowFn is unset, so
  // CONNECTED can only log.
  DbmEntity dbm(nullptr, nullptr, "TORQ", 0, IpcID(), uTrue);
  dbm.mDbrmDstId = ipcPhAddr(2, 7, 0);
  g_DbmEntity = &dbm;
  IpcConn conn;
  conn.mPhID = ipcPhAddr(2, 7, 0);
  bcmIpcEventHandler(nullptr, &conn, IpcConnState_CONNECTED);
  g_DbmEntity = saved;
}

TEST_F(BcmHa, IpcInitCompleteSetsTheRoutingServiceOnce) {
  ApTestLog log(L_MIN | L_CRIT);
  // The first call turns mNrcService from false to true and logs the old value 0 and the change.
  // The second call logs 1 and no change.
  bcmIpcInitCompleteFn(nullptr);
  EXPECT_EQ(mF->mNrcService, uTrue);
  EXPECT_TRUE(log.mHas("<bcmIpcInitCompleteFn> : IPC Init Complete"));
  EXPECT_TRUE(log.mHas("<bcmIpcInitCompleteFn> : BCM_INSTANCE->mNrcService =  0"));
  EXPECT_TRUE(log.mHas("<bcmIpcInitCompleteFn> : BCM_INSTANCE->mNrcService FALSE -> TRUE \n"));
  log.mClear();
  bcmIpcInitCompleteFn(nullptr);
  EXPECT_EQ(mF->mNrcService, uTrue);
  EXPECT_TRUE(log.mHas("<bcmIpcInitCompleteFn> : BCM_INSTANCE->mNrcService =  1"));
  EXPECT_FALSE(log.mHas("FALSE -> TRUE"));
}

TEST_F(BcmHa, TheReplicationManagerLinkIsKnownByBlockNotByRelay) {
  mF->mCBList.mInitShadowFn = sInitShadow;
  DbmEntity* saved = g_DbmEntity;
  DbmEntity dbm(nullptr, nullptr, "TORQ", 0, IpcID(), uTrue);
  // The destination carries 15 as the fourth ipcPhAddr argument. The rows show that peers
  // differing only there still match, while a different host, block or instance does not.
  dbm.mDbrmDstId = ipcPhAddr(2, 7, 0, 15);
  g_DbmEntity = &dbm;
  struct Row {
    IpcPhysicalID mPeer;
    IpcConnState mState;
    int mShadowCalls;
    const char* mLine;  // nullptr: nothing logged about the link
  } rows[] = {
      {ipcPhAddr(2, 7, 0, 15), IpcConnState_CONNECTED, 1, "<bcmIpcEventHandler> : IpcConnState_CONNECTED with DBRM"},
      {ipcPhAddr(2, 7, 0, 3), IpcConnState_CONNECTED, 1, "<bcmIpcEventHandler> : IpcConnState_CONNECTED with DBRM"},
      {ipcPhAddr(2, 7, 0, 3), IpcConnState_ABORT, 0, " with DBRM ABORT"},
      {ipcPhAddr(2, 7, 0, 0), IpcConnState_CLOSE, 0, " with DBRM"},
      {ipcPhAddr(2, 7, 0, 1), IpcConnState_LISTEN, 0, "<bcmIpcEventHandler> : unknown "},
      {ipcPhAddr(2, 8, 0, 15), IpcConnState_CONNECTED, 0, nullptr},  // another block
      {ipcPhAddr(3, 7, 0, 15), IpcConnState_CONNECTED, 0, nullptr},  // another host
      {ipcPhAddr(2, 7, 1, 15), IpcConnState_CONNECTED, 0, nullptr},  // another instance
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.mPeer.value << " state " << std::dec << r.mState);
    sShadowCalls = 0;
    ApTestLog log(L_MIN | L_MAJ);
    IpcConn conn;
    conn.mPhID = r.mPeer;
    bcmIpcEventHandler(nullptr, &conn, r.mState);
    EXPECT_EQ(sShadowCalls, r.mShadowCalls);
    // Every call writes some handler line, whether or not the peer is the link.
    EXPECT_TRUE(log.mHas("<bcmIpcEventHandler> : "));
    if (r.mLine != nullptr) {
      EXPECT_TRUE(log.mHas(r.mLine));
    } else {
      EXPECT_FALSE(log.mHas("DBRM"));
    }
  }
  // Another kind of address with the same bytes is not the link.
  IpcConn conn;
  conn.mPhID = ipcPhAddr(2, 7, 0, 15);
  // The same bytes under another mChoice do not match, so the comparison covers the address kind
  // as well as its fields.
  conn.mPhID.mChoice = 3;
  sShadowCalls = 0;
  bcmIpcEventHandler(nullptr, &conn, IpcConnState_CONNECTED);
  EXPECT_EQ(sShadowCalls, 0);

  // Without a monitor client no connection is the link, and nothing reads
  // the missing client.
  g_DbmEntity = nullptr;
  conn.mPhID = ipcPhAddr(2, 7, 0, 15);
  {
    ApTestLog log(L_MIN | L_MAJ);
    bcmIpcEventHandler(nullptr, &conn, IpcConnState_CONNECTED);
    bcmIpcEventHandler(nullptr, &conn, IpcConnState_ABORT);
    EXPECT_EQ(sShadowCalls, 0);
    EXPECT_FALSE(log.mHas("DBRM"));
    EXPECT_TRUE(log.mHas("<bcmIpcEventHandler> : "));
  }
  // The global is restored so later tests see the process's own client.
  g_DbmEntity = saved;
}

TEST_F(BcmHa, DatabaseEventsAreLoggedAndStatusChangesHandedOn) {
  ApTestLog log(L_MAJ | L_WARN);
  // A null event only logs the input failure.
  handleDbm(nullptr);
  EXPECT_TRUE(log.mHas("<handleDbm> input fail. event is null"));
  DbmEvent ev;
  memset(&ev, 0, sizeof(ev));
  ev.mType = dbmEventType_SERVICE;
  handleDbm(&ev);
  EXPECT_TRUE(log.mHas("<handleDbm> DB EVENT: "));
  EXPECT_TRUE(log.mHas("<handleDbm> event("));
  EXPECT_TRUE(log.mHas(") is not implemented"));
  ev.mType = dbmEventType_DB_STATUS_CHANGED;
  ev.u.mStatus.mOldStatus = dbmStatus_DB_NORMAL;
  ev.u.mStatus.mCurStatus = dbmStatus_DB_ABNORMAL;
  DbmText o, c;
  // The expected line is built with the same dbmStatus2Str conversion the handler uses, so the
  // test does not depend on the status texts.
  std::string line = std::string("<handleDbm> DB STATUS CHANGED: [") + dbmStatus2Str(dbmStatus_DB_NORMAL, &o) +
                     "] => [" + dbmStatus2Str(dbmStatus_DB_ABNORMAL, &c) + "]";
  handleDbm(&ev);
  EXPECT_TRUE(log.mHas(line));
}

}  // namespace
