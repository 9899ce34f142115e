// Taking a cluster over from another process, on real segments: a forked
// child of instance 1 (the previous active process) leaves calls and
// dialogs in every state and ends; a forked child of instance 2 leaves its
// own; this process, instance 1 as well, attaches, goes standby, and then
// runs the switch-over in the order the SIP switch-over drives it:
// sipCallLoadData, sipDlgLoadData, sipDlgSyncWithUser, sipCallSyncWithUser,
// and the cluster's status becomes Active. The cases read the rows between
// the steps, the events to both usages, the re-armed session timers, the
// replication of what was removed, and what becomes of this process's own
// calls of a second cluster while their context and timer ids collide with
// the ids left in the rows.
#include <gtest/gtest.h>

#include <sys/sem.h>
#include <sys/shm.h>

#include <string>
#include <vector>

#include "ShmTestUtil.h"
#include "SipCallTestUtil.h"
#include "SipDlgUtil.h"

namespace {

using namespace calltest;

// What the child of instance 1 left, by call.
struct Ledger {
  // Confirmed: session expiring 90 s after the answer (the peer refreshes),
  // 200 s (this side refreshes, a refresh in progress), 30 s (this side
  // refreshes); a call whose dialog will be gone; a call whose determined
  // dialog will not be the one that survives.
  SipCallId mSess90, mSess200, mSess30, mGone, mMismatch;
  // Not confirmed.
  SipCallId mNull, mProceeding, mEarlyTerm, mEarlyOrig, mRejected, mReleased;
};
// What the child of instance 2 left.
struct Ledger2 {
  SipCallId mConfirmed, mEarly;
};

// The subscription usage's value the child binds (a plain number: it must
// mean the same in every process).
void* const kSubsValue = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5B5));

class SipCallSwitchTest : public CallFixture {
 protected:
  void SetUp() override {
    // Keys of the case, shared with the children; the segment has rows for
    // clusters 1 and 2.
    mDlgKeyPreset = mKeys.mNew();
    mCallKeyPreset = mKeys.mNew();
    mRows = 16;
    mClusters = {1, 2};
    mReplicate = true;
  }
  void TearDown() override {
    if (mNodeUp) CallFixture::TearDown();
    mKeys.mRemoveAll();
    for (key_t k : {mDlgKeyPreset, mCallKeyPreset}) {
      EXPECT_LT(shmget(k, 0, 0), 0) << "segment left";
      EXPECT_LT(semget(k, 0, 0), 0) << "semaphore set left";
    }
  }

  // This process becomes instance inst of the cluster pair: stack, dialog
  // layer and call manager over the case's segments (created or attached),
  // with a recording subscription usage.
  void node(uint8_t inst, Boolean create) {
    mInstId = inst;
    mCreateShm = create;
    CallFixture::SetUp();
    mNodeUp = true;
    dlgtest::UsageRec& subs = dlgtest::UsageRec::sOf(sipDlgUsage_Subscription);
    subs.mClear();
    subs.mUsage = sipDlgUsage_Subscription;
    ASSERT_EQ(sipDlgMgrInit(mE, sipDlgUsage_Subscription, dlgtest::usageMsgFn<sipDlgUsage_Subscription>,
                            dlgtest::usageEventFn<sipDlgUsage_Subscription>,
                            dlgtest::usageTrsEventFn<sipDlgUsage_Subscription>,
                            dlgtest::usageTraceFn<sipDlgUsage_Subscription>),
              sipRtn_OK);
  }
  dlgtest::UsageRec& subs() { return dlgtest::UsageRec::sOf(sipDlgUsage_Subscription); }

  // The peer's INVITE of call `name` (the same text in every process).
  static std::string invite(const std::string& name, const std::string& extra = "") {
    return dlgtest::peerInvite("ue" + name, 1, extra, "sw-" + name + "@192.0.2.7");
  }
  SipCallId term(const std::string& name, const std::string& extra = "") {
    return incoming(extra, "ue" + name, "sw-" + name + "@192.0.2.7");
  }
  // A terminating call answered with `answer` headers and ACKed by the peer.
  SipCallId confirmed(const std::string& name, const std::string& inviteExtra = "", const std::string& answer = "") {
    const SipCallId id = term(name, inviteExtra);
    EXPECT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200, answer)), sipRtn_OK);
    EXPECT_EQ(push(sippeer::PeerDialog::sAsking(mInvite, lastSent("SIP/2.0 200"), 1).mRequest("ACK", "", 1)),
              sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Confirmed);
    return id;
  }
  // The peer's side of confirmed call `name`, rebuilt from its INVITE.
  static sippeer::PeerDialog peerOf(const std::string& name, const std::string& extra = "") {
    const std::string inv = invite(name, extra);
    return sippeer::PeerDialog::sAsking(
        inv, response(inv, "200 OK", "pctag", "Contact: <sip:pcscf@198.51.100.1:5060>\r\n"), 1);
  }

  // The child of instance 1: every kind of call, then it ends without
  // cleaning up (its rows stay in the segments).
  int leaveInstanceOne(shmtest::Pipe* pipe) {
    node(1, uTrue);
    if (HasFailure()) return 1;
    EXPECT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Active), sipRtn_OK);
    SipCallEntity::sInstance->mCcParm.mActUAOnSessTimer = uTrue;
    Ledger l;
    l.mSess90 = confirmed("s90", "Supported: timer\r\nSession-Expires: 90\r\n",
                          "Require: timer\r\nSession-Expires: 90;refresher=uac\r\n");
    EXPECT_EQ(sipDlgBindUsage(sipCallDetDlgId(ctx(l.mSess90)), sipDlgUsage_Subscription, kSubsValue), sipRtn_OK);
    l.mSess200 = confirmed("s200", "Supported: timer\r\nSession-Expires: 200\r\n",
                           "Require: timer\r\nSession-Expires: 200;refresher=uas\r\n");
    ctx(l.mSess200)->cseqOfSessRefreshReq = 7;
    l.mSess30 = confirmed("s30", "Supported: timer\r\nSession-Expires: 30\r\n",
                          "Require: timer\r\nSession-Expires: 30;refresher=uas\r\n");
    l.mGone = confirmed("gone");
    l.mMismatch = confirmed("mismatch");
    EXPECT_EQ(sipCallCreate(&l.mNull, ueTp(), nullptr), sipRtn_OK);
    l.mProceeding = term("proc");
    l.mEarlyTerm = term("early");
    EXPECT_EQ(run(sipCallAccept, l.mEarlyTerm, makeRsp(l.mEarlyTerm, sipMethod_INVITE, 180)), sipRtn_OK);
    l.mEarlyOrig = outgoing("", "sw-orig@198.51.100.1");
    EXPECT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
    l.mRejected = term("rej");
    EXPECT_EQ(run(sipCallReject, l.mRejected, makeRsp(l.mRejected, sipMethod_INVITE, 486)), sipRtn_OK);
    l.mReleased = confirmed("rel");
    EXPECT_EQ(run(sipCallRelease, l.mReleased, makeReq(l.mReleased, sipMethod_BYE)), sipRtn_OK);
    const SipCallState want[] = {sipCallState_Confirmed, sipCallState_Confirmed, sipCallState_Confirmed,
                                 sipCallState_Confirmed, sipCallState_Confirmed, sipCallState_Null,
                                 sipCallState_Proceeding, sipCallState_Early, sipCallState_Early,
                                 sipCallState_Rejected, sipCallState_Released};
    const SipCallId* ids = &l.mSess90;
    for (size_t i = 0; i < sizeof(want) / sizeof(want[0]); ++i) EXPECT_EQ(state(ids[i]), want[i]) << i;
    EXPECT_TRUE(pipe->mSend(&l, sizeof(l)));
    fflush(stdout);
    return HasFailure() ? 2 : 0;
  }

  // The child of instance 2: one confirmed and one early call.
  int leaveInstanceTwo(shmtest::Pipe* pipe) {
    node(2, uFalse);
    if (HasFailure()) return 1;
    Ledger2 l;
    l.mConfirmed = confirmed("two-c");
    l.mEarly = outgoing("", "sw-two-e@198.51.100.1");
    EXPECT_EQ(peerRsp("180 Ringing"), sipRtn_OK);
    EXPECT_TRUE(pipe->mSend(&l, sizeof(l)));
    fflush(stdout);
    return HasFailure() ? 2 : 0;
  }

  // Both children run and end; their ledgers are read.
  void leaveRows(bool withInstanceTwo) {
    shmtest::Children kids;
    shmtest::Pipe pipe;
    pid_t pid = kids.mFork([&] { return leaveInstanceOne(&pipe); });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pipe.mRecv(&mL, sizeof(mL)));
    ASSERT_EQ(kids.mWait(pid), 0) << "the child of instance 1 failed";
    if (!withInstanceTwo) return;
    pid = kids.mFork([&] { return leaveInstanceTwo(&pipe); });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pipe.mRecv(&mL2, sizeof(mL2)));
    ASSERT_EQ(kids.mWait(pid), 0) << "the child of instance 2 failed";
  }

  // This process going standby for cluster 1, as the SIP switch-over does.
  void standby() {
    EXPECT_EQ(sipCallClearData(1), sipRtn_OK);
    EXPECT_EQ(sipDlgClearData(1), sipRtn_OK);
    EXPECT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Standby), sipRtn_OK);
  }

  // The dialog row of an id read from the table (no find: the find by id
  // would drop a context id that names no context of the row).
  SipDlgCTX* dlgRow(SipDlgId id) {
    SipDlgCTX* r = nullptr;
    const uint8_t clust = static_cast<uint8_t>(id >> 56);
    if (mMgr->mShm->mShmUId->mFind(clust, static_cast<xi32>(sipDlgUtilGetUID(id)), &r, nullptr) != uTrue)
      return nullptr;
    return r->mDlgId == id ? r : nullptr;
  }
  SipDlgId byKey(SipDlgCTX* r) {
    SipDlgKey key;
    r->mMakeHashKey(&key);
    SipDlgCTX* hit = nullptr;
    return mMgr->mFindDlg(&key, &hit, static_cast<uint8_t>(r->mDlgId >> 56), uFalse) == sipRtn_OK ? hit->mDlgId
                                                                                                    : 0;
  }
  // Replication records of a call row and of a dialog row (index: uid - 1).
  std::vector<GenShmOp> callOps(SipCallId id) {
    std::vector<GenShmOp> ops;
    for (const GenShmChgInfo& c : CallRepl::sGet().mChanges)
      if (c.mClustId == (id >> 56) && c.mIndex == static_cast<xui32>(id) - 1) ops.push_back(c.mOp);
    return ops;
  }
  std::vector<GenShmOp> dlgOps(SipDlgId id) {
    return dlgtest::Recorder::sGet().mOpsOf(static_cast<xui32>(id >> 56), sipDlgUtilGetUID(id) - 1);
  }

  bool mNodeUp = false;
  Ledger mL;
  Ledger2 mL2;
};

// The takeover of cluster 1 from the ended process, step by step; then
// this process gives the cluster up and takes it over once more.
TEST_F(SipCallSwitchTest, TakeoverFromAnEndedProcess) {
  leaveRows(true);
  if (HasFatalFailure()) return;
  node(1, uFalse);
  ASSERT_FALSE(HasFatalFailure());
  standby();
  const std::vector<SipCallId> kept{mL.mSess90, mL.mSess200, mL.mSess30};
  const std::vector<SipCallId> dropped{mL.mNull, mL.mProceeding, mL.mEarlyTerm,
                                       mL.mEarlyOrig, mL.mRejected, mL.mReleased};
  std::vector<SipDlgId> dlgOf(sizeof(Ledger) / sizeof(SipCallId));
  const SipCallId* all = &mL.mSess90;
  for (size_t i = 0; i < dlgOf.size(); ++i) {
    ASSERT_NE(ctx(all[i]), nullptr) << i;
    dlgOf[i] = ctx(all[i])->dlgInfo.dlgList[0].mDlgId;
    ASSERT_NE(dlgRow(dlgOf[i]), nullptr) << i;
  }
  const SipDlgId twoConfirmedDlg = ctx(mL2.mConfirmed)->dlgInfo.dlgList[0].mDlgId;
  const SipDlgId twoEarlyDlg = ctx(mL2.mEarly)->dlgInfo.dlgList[0].mDlgId;
  const xui32 twoTimer = ctx(mL2.mEarly)->timer.tmVal[sipCallTimerId_Answer_await];
  ASSERT_NE(twoTimer, 0u);

  // The previous process's last replicated state: the dialog of mGone ended
  // without the call hearing of it; mMismatch points at another dialog.
  sipHarnessAdvanceMs(50000);
  ASSERT_EQ(ctx(mL.mSess90)->sessExpirationTime - harnessTime(), 40);
  dlgRow(dlgOf[3])->bit_mask &= ~SIP_DLG_CONFIRMED;
  SipCallCtx* mm = ctx(mL.mMismatch);
  mm->dlgInfo.dlgList[mm->dlgInfo.mDetDlgIdx].mDlgId ^= 0x40;
  CallRepl::sGet().mChanges.clear();
  dlgtest::Recorder::sGet().mChanges.clear();
  CallModel::sGet().mEvents.clear();

  // Step 1: only Confirmed calls stay, flagged; the others go with their
  // dialogs.
  ASSERT_EQ(sipCallLoadData(1), sipRtn_OK);
  for (SipCallId id : {mL.mSess90, mL.mSess200, mL.mSess30, mL.mGone, mL.mMismatch}) {
    ASSERT_NE(ctx(id), nullptr);
    EXPECT_EQ(ctx(id)->flags.needSyncWithDlg, 1u);
  }
  for (size_t i = 0; i < dropped.size(); ++i) {
    EXPECT_EQ(ctx(dropped[i]), nullptr) << i;
    EXPECT_EQ(callOps(dropped[i]), std::vector<GenShmOp>{genShmOp_Reset}) << i;
    EXPECT_EQ(dlgRow(dlgOf[5 + i]), nullptr) << i;
    EXPECT_EQ(dlgOps(dlgOf[5 + i]), std::vector<GenShmOp>{genShmOp_Reset}) << i;
  }

  // The dialog layer: confirmed dialogs stay with new contexts and keys;
  // each call usage hears of its dialog before the subscription usage.
  ASSERT_EQ(sipDlgLoadData(1), sipRtn_OK);
  EXPECT_EQ(dlgRow(dlgOf[3]), nullptr);
  EXPECT_EQ(dlgOps(dlgOf[3]), std::vector<GenShmOp>{genShmOp_Reset});
  std::vector<std::string> order;
  CallModel::sGet().mOn = [&](const EvtRec& e) { order.push_back("event " + std::to_string(e.mCallId)); };
  subs().mOnSync = [&](const dlgtest::UsageRec::Created& c) {
    order.push_back("subs " + std::to_string(c.mDlgId));
    EXPECT_EQ(c.mUsageInfo, kSubsValue);
    EXPECT_EQ(ctx(mL.mSess90)->flags.needSyncWithDlg, 0u) << "the call usage was told first";
  };
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  EXPECT_EQ(order, std::vector<std::string>{"subs " + std::to_string(dlgOf[0])});
  for (SipCallId id : kept) EXPECT_EQ(ctx(id)->flags.needSyncWithDlg, 0u);
  EXPECT_EQ(ctx(mL.mGone)->flags.needSyncWithDlg, 1u) << "its dialog did not survive";
  EXPECT_EQ(ctx(mL.mMismatch), nullptr);
  EXPECT_EQ(dlgRow(dlgOf[4]), nullptr) << "unbound and so deleted";

  // Step 2: the call without dialog goes silently; the others have their
  // session timers re-armed and are announced.
  order.clear();
  const size_t callChanges = CallRepl::sGet().mChanges.size();
  ASSERT_EQ(sipCallSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Active), sipRtn_OK);
  CallModel::sGet().mOn = nullptr;
  std::vector<std::string> announced;
  for (SipCallId id : kept) announced.push_back("event " + std::to_string(id));
  EXPECT_EQ(order, announced);
  for (const EvtRec& e : CallModel::sGet().mEvents) {
    EXPECT_EQ(e.mEvt.evtId, sipCallEvtId_NeedSync);
    EXPECT_EQ(e.mMsgId, 0u);
    EXPECT_FALSE(e.mHasTp);
    EXPECT_TRUE(e.mText.empty());
  }
  EXPECT_EQ(ctx(mL.mGone), nullptr);
  EXPECT_EQ(callOps(mL.mGone), std::vector<GenShmOp>{genShmOp_Reset});
  EXPECT_EQ(CallRepl::sGet().mChanges.size(), callChanges + 1) << "only the removal is replicated";

  const time_t now = harnessTime();
  SipCallCtx* c90 = ctx(mL.mSess90);
  EXPECT_EQ(armedMs(c90, sipCallTimerId_Sess_expiration_await), 45000u);
  EXPECT_EQ(c90->sessExpirationTime, now + 45);
  EXPECT_EQ(c90->timer.tmVal[sipCallTimerId_Sess_refresh_await], 0u) << "the peer refreshes";
  SipCallCtx* c200 = ctx(mL.mSess200);
  EXPECT_EQ(armedMs(c200, sipCallTimerId_Sess_expiration_await), 155000u);
  EXPECT_EQ(armedMs(c200, sipCallTimerId_Sess_refresh_await), 55000u);
  EXPECT_EQ(c200->sessUpdateTime, now + 55);
  EXPECT_EQ(c200->cseqOfSessRefreshReq, 0u) << "a refresh in progress is forgotten";
  SipCallCtx* c30 = ctx(mL.mSess30);
  EXPECT_EQ(armedMs(c30, sipCallTimerId_Sess_expiration_await), (mL.mSess30 % 32 + 3) * 1000);
  EXPECT_EQ(armedMs(c30, sipCallTimerId_Sess_refresh_await), (mL.mSess30 % 5 + 3) * 1000);
  EXPECT_EQ(c30->sessExpirationTime, now + static_cast<time_t>(mL.mSess30 % 32 + 3));

  for (size_t i = 0; i < kept.size(); ++i) {
    SipDlgCTX* r = dlgRow(dlgOf[i]);
    ASSERT_NE(r, nullptr) << i;
    EXPECT_EQ(byKey(r), dlgOf[i]) << i;
    SipDlgTCtx* t = tctx(r);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->mTrsList.mCount, 0u);
  }

  // Instance 2's rows: neither sorted, announced nor removed.
  for (SipCallId id : {mL2.mConfirmed, mL2.mEarly})
    for (const EvtRec& e : CallModel::sGet().mEvents) EXPECT_NE(e.mCallId, id);
  ASSERT_NE(ctx(mL2.mConfirmed), nullptr);
  EXPECT_EQ(ctx(mL2.mConfirmed)->flags.needSyncWithDlg, 0u);
  ASSERT_NE(ctx(mL2.mEarly), nullptr);
  EXPECT_EQ(state(mL2.mEarly), sipCallState_Early);
  EXPECT_EQ(ctx(mL2.mEarly)->timer.tmVal[sipCallTimerId_Answer_await], twoTimer);
  ASSERT_NE(dlgRow(twoEarlyDlg), nullptr);
  EXPECT_EQ(byKey(dlgRow(twoConfirmedDlg)), twoConfirmedDlg);
  EXPECT_TRUE(dlgOps(twoConfirmedDlg).empty());
  EXPECT_EQ(rowIds(2, 1).size(), 2u);
  EXPECT_EQ(rowIds(1, 1).size(), kept.size());

  // A kept call goes on: the peer's BYE reaches it through the rebuilt key.
  ASSERT_EQ(push(peerOf("s90", "Supported: timer\r\nSession-Expires: 90\r\n").mRequest("BYE")), sipRtn_OK);
  EXPECT_EQ(state(mL.mSess90), sipCallState_Released);
  ASSERT_EQ(run(sipCallSubRsp, mL.mSess90, makeRsp(mL.mSess90, sipMethod_BYE, 200)), sipRtn_OK);
  EXPECT_EQ(events(mL.mSess90).back(), sipCallEvtId_Terminated);
  EXPECT_EQ(ctx(mL.mSess90), nullptr);

  // Giving the cluster up stops the timers and contexts and keeps the rows;
  // the next takeover sorts them again.
  const xui32 oldTimer = c200->timer.tmVal[sipCallTimerId_Sess_expiration_await];
  const xui32 oldCtx = dlgRow(dlgOf[1])->mTDlgId;
  standby();
  BkTTm t;
  EXPECT_NE(bkTTmGetUserTTm(oldTimer, &t), bkRtn_SUCCESS);
  SipDlgTCtx* gone = nullptr;
  EXPECT_EQ(mMgr->mFindTCTX(oldCtx, &gone), sipRtn_NotExist);
  EXPECT_EQ(dlgRow(dlgOf[1])->mTDlgId, oldCtx);
  EXPECT_EQ(rowIds(1, 1).size(), 2u);
  sipHarnessAdvanceMs(10000);
  CallModel::sGet().mEvents.clear();
  ASSERT_EQ(sipCallLoadData(1), sipRtn_OK);
  ASSERT_EQ(sipDlgLoadData(1), sipRtn_OK);
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(sipCallSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Active), sipRtn_OK);
  EXPECT_EQ(events(), (std::vector<SipCallEvtId>{sipCallEvtId_NeedSync, sipCallEvtId_NeedSync}));
  EXPECT_EQ(armedMs(ctx(mL.mSess200), sipCallTimerId_Sess_expiration_await), 150000u);
  EXPECT_NE(tctx(dlgRow(dlgOf[1])), nullptr);
}

// This process is active for cluster 2 with calls being set up there when
// it takes cluster 1 over. The context ids and timer ids left in cluster 1's
// rows are the numbers this process's own calls now use: giving cluster 1
// up and taking it over must leave those calls' contexts, transactions and
// timers alone. The load steps of the active cluster 2 change nothing.
TEST_F(SipCallSwitchTest, OwnCallsOfAnotherClusterSurviveTheTakeover) {
  leaveRows(false);
  if (HasFatalFailure()) return;
  node(1, uFalse);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(sipSetHaStatus(mE, 2, sipHaStatus_Active), sipRtn_OK);
  SipTpInfo tp2 = ueTp();
  tp2.mClusterId = 2;
  struct Own {
    SipCallId mId;
    SipDlgId mDlg;
    xui32 mCtx;
    xui32 mTimer;
    SipTrsId mTrs;
    std::string mInvite;
  };
  std::vector<Own> own;
  std::vector<xui32> leftCtx;
  for (SipCallId id : rowIds(1, 1)) leftCtx.push_back(dlgRow(ctx(id)->dlgInfo.dlgList[0].mDlgId)->mTDlgId);
  for (int i = 0; i < 12; ++i) {
    Own o;
    ASSERT_EQ(sipCallCreate(&o.mId, tp2, nullptr), sipRtn_OK);
    const std::string callId = "own-" + std::to_string(i) + "@198.51.100.1";
    ASSERT_EQ(run(sipCallInitiate, o.mId, decode(dlgtest::uacRequest("INVITE", "pcown", "", 1, "", callId))),
              sipRtn_OK);
    o.mInvite = lastSent("INVITE ");
    o.mDlg = ctx(o.mId)->dlgInfo.dlgList[0].mDlgId;
    o.mCtx = dlgRow(o.mDlg)->mTDlgId;
    o.mTimer = ctx(o.mId)->timer.tmVal[sipCallTimerId_Respond_await];
    SipDlgTrs* trs = tctx(dlgRow(o.mDlg))->mFindTrs(sipMethod_INVITE, 1, uTrue);
    ASSERT_NE(trs, nullptr);
    o.mTrs = trs->mTrsId;
    own.push_back(o);
  }
  // The collision is real: every context id left in cluster 1 names one of
  // this process's contexts, of another dialog.
  for (xui32 id : leftCtx) {
    SipDlgTCtx* c = nullptr;
    ASSERT_EQ(mMgr->mFindTCTX(id, &c), sipRtn_OK) << id;
    EXPECT_EQ(c->mDlgId >> 56, 2u);
  }

  ASSERT_EQ(sipCallLoadData(2), sipRtn_OK);
  ASSERT_EQ(sipDlgLoadData(2), sipRtn_OK);
  standby();
  ASSERT_EQ(sipCallLoadData(1), sipRtn_OK);
  ASSERT_EQ(sipDlgLoadData(1), sipRtn_OK);
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(sipCallSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Active), sipRtn_OK);
  EXPECT_EQ(rowIds(1, 1).size(), 5u) << "the confirmed calls of instance 1 (none gone, none mismatched)";

  for (const Own& o : own) {
    SCOPED_TRACE(o.mId);
    ASSERT_NE(ctx(o.mId), nullptr);
    EXPECT_EQ(state(o.mId), sipCallState_Trying);
    SipDlgCTX* r = dlgRow(o.mDlg);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mTDlgId, o.mCtx);
    SipDlgTCtx* t = tctx(r);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->mFindTrs(sipMethod_INVITE, 1, uTrue), nullptr);
    EXPECT_NE(trsState(o.mTrs), 0);
    EXPECT_EQ(ctx(o.mId)->timer.tmVal[sipCallTimerId_Respond_await], o.mTimer);
    BkTTm tm;
    EXPECT_EQ(bkTTmGetUserTTm(o.mTimer, &tm), bkRtn_SUCCESS);
  }
  // They still work: a 180 of the peer on cluster 2.
  ASSERT_EQ(sippeer::push(mE, response(own[0].mInvite, "180 Ringing", "ueown", "Contact: <sip:ue@192.0.2.7:5070>\r\n"),
                          2),
            sipRtn_OK);
  EXPECT_EQ(state(own[0].mId), sipCallState_Early);
}

// Fault mended: the time left of a replicated session is computed in 64
// bits. An expiration 2^32 + 10 s ahead is beyond the wheel's reach and is
// not armed, instead of wrapping into a 15 s timer; the time kept is the
// whole sum.
TEST_F(SipCallSwitchTest, ATimeFarAheadDoesNotWrap) {
  node(1, uTrue);
  ASSERT_FALSE(HasFatalFailure());
  const SipCallId id = confirmed("far", "Supported: timer\r\nSession-Expires: 90\r\n",
                                 "Require: timer\r\nSession-Expires: 90;refresher=uac\r\n");
  SipCallCtx* c = ctx(id);
  ASSERT_NE(c->timer.tmVal[sipCallTimerId_Sess_expiration_await], 0u);
  const time_t far = harnessTime() + (static_cast<time_t>(1) << 32) + 10;
  c->sessExpirationTime = far;
  ASSERT_EQ(sipCallSyncWithUser(1), sipRtn_OK);
  EXPECT_EQ(c->timer.tmVal[sipCallTimerId_Sess_expiration_await], 0u);
  EXPECT_EQ(c->sessExpirationTime, far + 5);
  EXPECT_EQ(events(id).back(), sipCallEvtId_NeedSync) << "announced all the same";
}

}  // namespace
