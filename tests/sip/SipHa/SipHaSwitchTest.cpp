// The SIP switch-over against the real managers: a forked child of the same
// instance plays the process that was active, leaves calls, subscriptions
// (and registrations) in the shared tables and ends; this process takes the
// cluster over with sipHaSetActive and what survives is what the managers
// keep, announced in the order of the steps. Then the way back to standby,
// a second standby, the failures of single steps, and the entity and the set
// of managers the switch-over works with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipHaTestUtil.h"

namespace {

using hatest::HaFixture;
using hatest::inOrder;

// What the child left, by kind.
struct Ledger {
  SipCallId mCall;       // confirmed: survives
  SipCallId mEarlyCall;  // not confirmed: removed
  SipSubsId mSubs;       // subscribed on a confirmed dialog: survives
  SipSubsId mPending;    // still subscribing: removed
  SipRegBindId mBind;    // registered (only with the registration core)
};

// "err(<number>:<text>)" of a result.
std::string err(SipRtn rtn) { return "err(" + std::to_string(static_cast<xui32>(rtn)) + ":" + STR_SipRtn(rtn) + ")"; }

class SipHaTest : public HaFixture {
 protected:
  // The previous active process: it takes the cluster over itself (its
  // tables are empty), works, and ends without cleaning up.
  int oldActive(bool withReg, shmtest::Pipe* pipe) {
    node(uTrue, withReg);
    if (HasFailure()) return 1;
    EXPECT_EQ(sipHaSetActive(1), sipRtn_OK);
    Ledger l{};
    l.mCall = confirmedCall("keep");
    l.mEarlyCall = earlyCall("early");
    l.mSubs = subscription("ha-subs-1@198.51.100.1", true);
    EXPECT_EQ(subsState(l.mSubs), sipSubsState_Subscribed);
    l.mPending = subscription("ha-subs-2@198.51.100.1", false);
    EXPECT_EQ(subsState(l.mPending), sipSubsState_Subscribing);
    if (withReg) {
      l.mBind = registered("alice");
      EXPECT_NE(l.mBind, 0u);
    }
    EXPECT_TRUE(pipe->mSend(&l, sizeof(l)));
    fflush(stdout);
    return HasFailure() ? 2 : 0;
  }
  void leaveRows(bool withReg) {
    shmtest::Children kids;
    shmtest::Pipe pipe;
    const pid_t pid = kids.mFork([&] { return oldActive(withReg, &pipe); });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pipe.mRecv(&mL, sizeof(mL)));
    ASSERT_EQ(kids.mWait(pid), 0) << "the previous active process failed";
  }

  // Every upward event from here on, in order, as "<manager> <event>".
  void recordUpward() {
    mUp.clear();
    calltest::CallModel::sGet().mOn = [this](const calltest::EvtRec& e) {
      mUp.push_back("call " + std::string(STR_SipCallEvtId(e.mEvt.evtId)) + " " + std::to_string(e.mCallId));
    };
    substest::Rec::sGet().mOnEvent = [this](const substest::Up& u) {
      mUp.push_back("subs " + std::string(STR_SipSubsEvtId(u.mEvt.evtId)) + " " + std::to_string(u.mId));
    };
    regt::onEvent() = [this](const regt::UpEvt& e) {
      mUp.push_back("reg " + std::string(STR_SipRegBindEvt(e.mEvt)) + " " + std::to_string(e.mId));
    };
  }
  std::string callUp(const char* evt, SipCallId id) { return std::string("call ") + evt + " " + std::to_string(id); }
  std::string subsUp(const char* evt, SipSubsId id) { return std::string("subs ") + evt + " " + std::to_string(id); }

  // The peer's NOTIFY on the child's subscription: a server transaction the
  // user has not answered yet.
  void pendingNotify() {
    SipSubsCtx* r = substest::row(mL.mSubs);
    ASSERT_NE(r, nullptr);
    SipDlgInfo info;
    ASSERT_EQ(sipDlgGetInfo(r->dlgId, &info), sipRtn_OK);
    const std::string notify = std::string("NOTIFY sip:pcscf@198.51.100.1:5060 SIP/2.0\r\n") +
                               "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKhanotify1\r\n" +
                               "Max-Forwards: 70\r\n" + "From: " + info.mRemoteURI + ";tag=" + info.mRemoteTag +
                               "\r\n" + "To: " + info.mLocalURI + ";tag=" + info.mLocalTag + "\r\n" +
                               "Call-ID: " + info.mCallID + "\r\n" + "CSeq: " +
                               std::to_string(info.mRemoteCSeq + 1) + " NOTIFY\r\n" +
                               "Contact: <sip:scscf@192.0.2.7:5070>\r\nEvent: reg\r\n" +
                               "Subscription-State: active;expires=600\r\nContent-Length: 0\r\n\r\n";
    const xui32 before = sipHarnessTrsHeld(mE);
    ASSERT_EQ(push(notify), sipRtn_OK);
    ASSERT_EQ(sipHarnessTrsHeld(mE), before + 1) << "the NOTIFY's transaction waits for the user";
  }

  // This process has taken over what the child left and holds two open
  // transactions of the cluster: the peer's NOTIFY on the kept
  // subscription and an OPTIONS of the application.
  void activeWithTransactions() {
    leaveRows(false);
    if (HasFatalFailure()) return;
    node(uFalse, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
    pendingNotify();
    if (HasFatalFailure()) return;
    mApp = appTransaction();
    ASSERT_NE(trsState(mApp), 0);
    mSubsDlg = substest::row(mL.mSubs)->dlgId;
    ASSERT_NE(tctx(find(mSubsDlg)), nullptr);
  }
  // After a standby: the subscription's timers stopped, its dialog's
  // context ended (the row stays), no transaction of the cluster left.
  void expectLetGo() {
    SipSubsCtx* r = substest::row(mL.mSubs);
    ASSERT_NE(r, nullptr);
    for (xui32 t = 0; t < sipSubsTimerId_Max; ++t) EXPECT_EQ(substest::timerMs(r->timer.tmVal[t]), -1) << t;
    SipDlgCTX* row = nullptr;
    ASSERT_EQ(mMgr->mShm->mShmUId->mFind(1, static_cast<xi32>(sipDlgUtilGetUID(mSubsDlg)), &row, nullptr), uTrue);
    SipDlgTCtx* gone = nullptr;
    EXPECT_EQ(mMgr->mFindTCTX(row->mTDlgId, &gone), sipRtn_NotExist) << "the dialog's context ended, its row stays";
    EXPECT_EQ(trsState(mApp), 0) << "the cluster's transactions end, not only the dialogs'";
    EXPECT_EQ(sipHarnessTrsHeld(mE), 0u);
  }

  Ledger mL{};
  std::vector<std::string> mUp;
  SipTrsId mApp = 0;
  SipDlgId mSubsDlg = 0;
};

// The P-CSCF's takeover: no registration core, so the set is 6 and the
// entity is the dialog layer's. From Init every load and sync step runs in
// the fixed order; a call or subscription survives only because the
// dialogs' confirmation comes between its manager's load and sync.
TEST_F(SipHaTest, TakeoverKeepsWhatTheDialogsConfirmInStepOrder) {
  leaveRows(false);
  if (HasFatalFailure()) return;
  node(uFalse, false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(haStatus(1), sipHaStatus_Init);
  ASSERT_EQ(getSipEntity(), mE);
  captureLog();
  recordUpward();

  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  EXPECT_EQ(haStatus(1), sipHaStatus_Active);
  const std::string text = log();
  EXPECT_TRUE(inOrder(text, {"<sipHaSetActive> begin ",
                             "<sipHaSetActive> : Cluster(1) sipHaStatus_Init start to change Active",
                             "<getUsed> : SipCallMgr(", "<getUsed> : SipSubsMgr(", "<getUsed> : flag(0x00000006)",
                             "<sipHaSetActive> : [CALL] DATA LOADED", "<sipHaSetActive> : [SUBS] DATA LOADED",
                             "<sipHaSetActive> : [DIALOG] DATA LOADED", "<sipHaSetActive> : [DIALOG] SYNC COMPLETED",
                             "<sipHaSetActive> : [CALL] SYNC COMPLETED", "<sipHaSetActive> : [SUBS] SYNC COMPLETED",
                             "<sipHaSetActive> : Cluster(1) end to change sipHaStatus_Active",
                             "<sipHaSetActive> end "}));
  EXPECT_EQ(text.find("[REG]"), std::string::npos);
  EXPECT_EQ(text.find("SipRegCore("), std::string::npos);

  // What survives, announced by the call manager's sync before the
  // subscription manager's.
  EXPECT_EQ(mUp, (std::vector<std::string>{callUp("sipCallEvtId_NeedSync", mL.mCall),
                                           subsUp("sipSubsEvtId_NeedSync", mL.mSubs)}));
  ASSERT_NE(ctx(mL.mCall), nullptr);
  EXPECT_EQ(state(mL.mCall), sipCallState_Confirmed);
  EXPECT_EQ(ctx(mL.mCall)->flags.needSyncWithDlg, 0u);
  EXPECT_EQ(ctx(mL.mEarlyCall), nullptr);
  ASSERT_NE(substest::row(mL.mSubs), nullptr);
  EXPECT_EQ(substest::row(mL.mSubs)->flags.needSyncWithDlg, 0u);
  EXPECT_GT(substest::timerMs(substest::row(mL.mSubs)->timer.tmVal[sipSubsTimerId_Subs_refresh]), 0);
  EXPECT_EQ(substest::row(mL.mPending), nullptr);
  EXPECT_EQ(dialogs(), 2u) << "the call's and the subscription's";

  // A request for the status the cluster has changes nothing.
  clearLog();
  mUp.clear();
  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetActive> begin ",
                              "<sipHaSetActive> : Cluster(1) is already sipHaStatus_Active. no action",
                              "<sipHaSetActive> end "}));
  EXPECT_EQ(log().find("start to change"), std::string::npos);
  EXPECT_EQ(log().find("getUsed"), std::string::npos);
  EXPECT_TRUE(mUp.empty());
}

// Giving the cluster up after the takeover: timers and transaction contexts
// stop, the cluster's transactions go, rows stay. The second standby does
// nothing (a transaction made in between is left alone), and the next
// takeover finds the same call and subscription again.
TEST_F(SipHaTest, StandbyClearsOnceAndKeepsTheRows) {
  activeWithTransactions();
  if (HasFatalFailure()) return;
  captureLog();

  ASSERT_EQ(sipHaSetStandby(1), sipRtn_OK);
  EXPECT_EQ(haStatus(1), sipHaStatus_Standby);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetStandby> begin ",
                              "<sipHaSetStandby> : Cluster(1) sipHaStatus_Active start to change Standby",
                              "<getUsed> : flag(0x00000006)", "<sipHaSetStandby> : [DIALOG] Cleared Data OK",
                              "<sipHaSetStandby> : Cluster(1) end to change sipHaStatus_Standby",
                              "<sipHaSetStandby> end "}));
  EXPECT_EQ(log().find("fail."), std::string::npos) << log();
  expectLetGo();
  ASSERT_NE(ctx(mL.mCall), nullptr);
  EXPECT_EQ(dialogs(), 2u);

  // A transaction of the cluster made while it is standby survives a second
  // standby: nothing runs.
  const SipTrsId late = appTransaction();
  ASSERT_NE(trsState(late), 0);
  const xui32 held = sipHarnessTrsHeld(mE);
  clearLog();
  ASSERT_EQ(sipHaSetStandby(1), sipRtn_OK);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetStandby> : Cluster(1) is already sipHaStatus_Standby. no action",
                              "<sipHaSetStandby> end "}));
  EXPECT_EQ(log().find("start to change"), std::string::npos);
  EXPECT_EQ(log().find("[DIALOG]"), std::string::npos);
  EXPECT_EQ(sipHarnessTrsHeld(mE), held);
  EXPECT_NE(trsState(late), 0);

  // Back to active from Standby: the same call and subscription again.
  recordUpward();
  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  EXPECT_EQ(mUp, (std::vector<std::string>{callUp("sipCallEvtId_NeedSync", mL.mCall),
                                           subsUp("sipSubsEvtId_NeedSync", mL.mSubs)}));
  ASSERT_NE(substest::row(mL.mSubs), nullptr);
  EXPECT_GT(substest::timerMs(substest::row(mL.mSubs)->timer.tmVal[sipSubsTimerId_Subs_refresh]), 0);
}

// With the registration core (the S-CSCF's set, 7) the switch-over works on
// the core's stack and its two steps come first: the binding is announced
// before the call and the subscription; going standby stops its timer.
TEST_F(SipHaTest, TheRegistrationCoreGoesFirst) {
  leaveRows(true);
  if (HasFatalFailure()) return;
  node(uFalse, true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(getSipEntity(), SipRegEntity::sInstance->mSipEntity);
  captureLog();
  recordUpward();

  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  EXPECT_TRUE(inOrder(log(), {"<getUsed> : SipRegCore(", "<getUsed> : SipCallMgr(", "<getUsed> : SipSubsMgr(",
                              "<getUsed> : flag(0x00000007)", "<sipHaSetActive> : [REG] DATA LOADED",
                              "<sipHaSetActive> : [REG] SYNC COMPLETED", "<sipHaSetActive> : [CALL] DATA LOADED",
                              "<sipHaSetActive> : [SUBS] DATA LOADED", "<sipHaSetActive> : [DIALOG] DATA LOADED",
                              "<sipHaSetActive> : [DIALOG] SYNC COMPLETED", "<sipHaSetActive> : [CALL] SYNC COMPLETED",
                              "<sipHaSetActive> : [SUBS] SYNC COMPLETED",
                              "<sipHaSetActive> : Cluster(1) end to change sipHaStatus_Active"}));
  EXPECT_EQ(mUp, (std::vector<std::string>{"reg sipRegBindEvt_NeedSync " + std::to_string(mL.mBind),
                                           callUp("sipCallEvtId_NeedSync", mL.mCall),
                                           subsUp("sipSubsEvtId_NeedSync", mL.mSubs)}));
  SipRegBindCtx* b = binding(mL.mBind);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bindState, sipRegBindState_Registered);
  const xui32 refresh = b->refresh_await_timer;
  BkTTm t;
  ASSERT_EQ(bkTTmGetUserTTm(refresh, &t), bkRtn_SUCCESS) << "the refresh timer runs again";

  clearLog();
  ASSERT_EQ(sipHaSetStandby(1), sipRtn_OK);
  EXPECT_TRUE(inOrder(log(), {"<getUsed> : flag(0x00000007)", "<sipHaSetStandby> : [DIALOG] Cleared Data OK",
                              "<sipHaSetStandby> : Cluster(1) end to change sipHaStatus_Standby"}));
  EXPECT_EQ(log().find("fail."), std::string::npos) << log();
  EXPECT_NE(bkTTmGetUserTTm(refresh, &t), bkRtn_SUCCESS);
  EXPECT_NE(binding(mL.mBind), nullptr) << "the binding's row stays";
}

// Going active stops at the first failing step and returns its result; the
// status stays. A cluster the stack serves but the call manager does not
// fails at the call load, before any subscription or dialog step. When the
// subscription load fails, the call load before it has run (the call is
// flagged for its dialog) but no dialog step has, so nothing is confirmed
// or announced; once the manager can load again the same call is taken.
TEST_F(SipHaTest, GoingActiveStopsAtTheFirstFailingStep) {
  node(uTrue, false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(mE->mHaTable.mRegClust(2), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mE, 2, sipHaStatus_Standby), sipRtn_OK);
  captureLog();
  EXPECT_EQ(sipHaSetActive(2), sipRtn_InternalErr);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetActive> : Cluster(2) sipHaStatus_Standby start to change Active",
                              "<sipHaSetActive> : [CALL] Load Data Fail. " + err(sipRtn_InternalErr)}));
  for (const char* never : {"[SUBS]", "[DIALOG]", "end to change", "<sipHaSetActive> end "})
    EXPECT_EQ(log().find(never), std::string::npos) << never;
  EXPECT_EQ(haStatus(2), sipHaStatus_Standby);

  // Cluster 1, given up with a confirmed call, taken back while the
  // subscription manager cannot load.
  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  const SipCallId call = confirmedCall("fail");
  ASSERT_EQ(sipHaSetStandby(1), sipRtn_OK);
  recordUpward();
  clearLog();
  SipSubsDataMgr* subsData = SipSubsEntity::sInstance->mSubsDataMgr;
  SipSubsEntity::sInstance->mSubsDataMgr = nullptr;
  const SipRtn rtn = sipHaSetActive(1);
  SipSubsEntity::sInstance->mSubsDataMgr = subsData;
  EXPECT_EQ(rtn, sipRtn_InternalErr);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetActive> : [CALL] DATA LOADED",
                              "<sipHaSetActive> : [SUBS] Load Data Fail. " + err(sipRtn_InternalErr)}));
  for (const char* never : {"[DIALOG]", "SYNC COMPLETED", "end to change"})
    EXPECT_EQ(log().find(never), std::string::npos) << never;
  EXPECT_EQ(haStatus(1), sipHaStatus_Standby);
  ASSERT_NE(ctx(call), nullptr);
  EXPECT_EQ(ctx(call)->flags.needSyncWithDlg, 1u) << "loaded, never confirmed";
  EXPECT_TRUE(mUp.empty());

  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  EXPECT_EQ(haStatus(1), sipHaStatus_Active);
  ASSERT_NE(ctx(call), nullptr);
  EXPECT_EQ(ctx(call)->flags.needSyncWithDlg, 0u);
  EXPECT_EQ(mUp, std::vector<std::string>{callUp("sipCallEvtId_NeedSync", call)});
}

// Going standby never stops: with the call manager failing to let go, the
// subscription manager's timers, the dialog contexts and the cluster's
// transactions still go, and the cluster becomes Standby with sipRtn_OK.
TEST_F(SipHaTest, GoingStandbyRunsEveryStepPastAFailure) {
  activeWithTransactions();
  if (HasFatalFailure()) return;
  captureLog();
  SipCallDataMgr* callData = SipCallEntity::sInstance->mCallDataMgr;
  SipCallEntity::sInstance->mCallDataMgr = nullptr;
  const SipRtn rtn = sipHaSetStandby(1);
  SipCallEntity::sInstance->mCallDataMgr = callData;
  EXPECT_EQ(rtn, sipRtn_OK);
  EXPECT_EQ(haStatus(1), sipHaStatus_Standby);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetStandby> : [CALL] Clear Data fail. " + err(sipRtn_InternalErr),
                              "<sipHaSetStandby> : [DIALOG] Cleared Data OK",
                              "<sipHaSetStandby> : Cluster(1) end to change sipHaStatus_Standby",
                              "<sipHaSetStandby> end "}));
  EXPECT_EQ(log().find("[SUBS] Clear Data fail"), std::string::npos);
  expectLetGo();
}

// The entity the switch-over works on and the set of managers: without a
// stack in the dialog layer, or with a registration core that holds none
// (the core is asked first, even then), nothing is done and sipRtn_NotInit
// comes back; a cluster the stack does not know fails in the status query.
// With no manager left only the status changes, and going standby still
// ends the cluster's transactions.
TEST_F(SipHaTest, EntityUsedSetAndUnknownClusters) {
  node(uTrue, false);
  ASSERT_FALSE(HasFatalFailure());
  captureLog();
  xui32 used = 0xFFFFFFFFu;
  getUsed(&used);
  EXPECT_EQ(used, SIP_HA_USED_CALL_MGR | SIP_HA_USED_SUBS_MGR);
  getUsed(nullptr);
  EXPECT_EQ(getSipEntity(), mE);

  SipDlgEntity::sInstance->mSipEntity = nullptr;
  EXPECT_EQ(getSipEntity(), nullptr);
  EXPECT_EQ(sipHaSetActive(1), sipRtn_NotInit);
  EXPECT_EQ(sipHaSetStandby(1), sipRtn_NotInit);
  SipDlgEntity::sInstance->mSipEntity = mE;
  EXPECT_EQ(log().find("start to change"), std::string::npos);
  EXPECT_EQ(haStatus(1), sipHaStatus_Init);

  SipRegEntity* core = new SipRegEntity();
  getUsed(&used);
  EXPECT_EQ(used, SIP_HA_USED_REG_CORE | SIP_HA_USED_CALL_MGR | SIP_HA_USED_SUBS_MGR);
  EXPECT_EQ(getSipEntity(), nullptr) << "the core's entity, although the dialog layer has one";
  EXPECT_EQ(sipHaSetActive(1), sipRtn_NotInit);
  delete core;
  EXPECT_EQ(SipRegEntity::sInstance, nullptr);
  EXPECT_EQ(mLog->mCount("<sipHaSetActive> : SipRegCore & SipCallMgr & SipSubsMgr is not used  or not initalized."),
            2);
  EXPECT_EQ(mLog->mCount("<sipHaSetStandby> : SipRegCore & SipCallMgr & SipSubsMgr is not used  or not initalized."),
            1);
  EXPECT_EQ(haStatus(1), sipHaStatus_Init);

  clearLog();
  EXPECT_EQ(sipHaSetActive(9), sipRtn_NotExist);
  EXPECT_EQ(sipHaSetStandby(9), sipRtn_NotExist);
  EXPECT_TRUE(inOrder(log(), {"<sipHaSetActive> : GetHaStatus with cluster(9) fail. " + err(sipRtn_NotExist),
                              "<sipHaSetStandby> : GetHaStatus with cluster(9) fail. " + err(sipRtn_NotExist)}));
  EXPECT_EQ(log().find("getUsed"), std::string::npos);

  // No manager left: the dialog layer keeps its stack, the steps are all
  // skipped but the transactions' end.
  const SipTrsId app = appTransaction();
  ASSERT_NE(trsState(app), 0);
  ASSERT_EQ(sipSubsMgrTerm(), sipRtn_OK);
  ASSERT_EQ(sipCallMgrTerm(), sipRtn_OK);
  delete SipCallEntity::sInstance;
  clearLog();
  ASSERT_EQ(sipHaSetStandby(1), sipRtn_OK);
  EXPECT_TRUE(inOrder(log(), {"<getUsed> : flag(0x00000000)",
                              "<sipHaSetStandby> : Cluster(1) end to change sipHaStatus_Standby"}));
  for (const char* never : {"[REG]", "[CALL]", "[SUBS]", "[DIALOG]", "[TRS}"})
    EXPECT_EQ(log().find(never), std::string::npos) << never;
  EXPECT_EQ(trsState(app), 0);
  ASSERT_EQ(sipHaSetActive(1), sipRtn_OK);
  EXPECT_EQ(haStatus(1), sipHaStatus_Active);
  EXPECT_EQ(log().find("DATA LOADED"), std::string::npos);
}

}  // namespace
