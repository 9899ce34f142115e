// HA role changes of a cluster over a real store segment: what going
// standby ends and keeps, what going active rebuilds, ends and renews, the
// changes that are none, and a binding restored from its database row.
// The call and subscription engines run recording point-in-call tables, so
// an ended context shows as a run of its Disconnect point in call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "TBL_PREG_BINDING.h"
#include "TorqCtx.h"
#include "TorqHa.h"
#include "TorqMain.h"
#include "TorqRegTestUtil.h"
#include "TorqTestStore.h"
#include "TorqTrIf.h"

namespace {

using torqregtest::addr;
using torqregtest::timerRuns;

// Contexts are made in cluster kClust, under either kInst (the test frame's own instance) or
// kOtherInst. A role change of kClust leaves kOtherInst's calls and bindings alone, but the
// standby test shows it ends transactions of either instance. The one transaction in kOtherClust
// stays.
constexpr xui8 kClust = 3;
constexpr xui8 kInst = 2;
constexpr xui8 kOtherInst = 1;
constexpr xui8 kOtherClust = 4;

class TorqHa : public ::testing::Test {
 protected:
  // The frame takes instance kInst before the store is built. The binding table object is cleared,
  // so a rebuild that asks the database only logs that the table is missing. The recorder is reset
  // before both engines load its table, so BcmTestPics::sCalls holds only the runs of this test.
  void SetUp() override {
    bcmTestWorld();
    mFrame = bcmTestFrame();
    mFrame->mInstID = kInst;
    g_TorqMain.mBindTbl = nullptr;
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 8, 4, 4, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    // Every later lookup goes through this manager, so a store that is not valid stops the test
    // here.
    ASSERT_EQ(mStore->mIsValid, uTrue);
    BcmTestPics::sReset();
    // Both engines run the recording table, so disconnectRuns can count Disconnect runs of calls
    // and subscriptions alike.
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable), uTrue);
    // Only the cluster id of the HA status is set; it is the clustId:3 that the log lines name.
    memset(&mStatus, 0, sizeof(mStatus));
    mStatus.mVClustID = kClust;
  }
  void TearDown() override {
    // The manager is destroyed before its static instance pointer is cleared and the recorder
    // reset, so nothing of this test's store or runs is left for the next.
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    BcmTestPics::sReset();
  }

  // EXPECT rather than ASSERT lets a failed allocation return nullptr, and each test then asserts
  // all its pointers at once. The point in call decides the HA outcome: O_Active counts as stable,
  // while T_Alerting and O_SendCall count as unstable.
  BcmPCallCTX_* newCall(xui8 inst, B_bcsmDir dir, B_bcsmPic pic) {
    BcmPCallCTX_* c = nullptr;
    EXPECT_EQ(torqAllocCallCtx(kClust, inst, &c), uTrue);
    if (c != nullptr) bcmBcsmInitCtx(c, dir, pic);
    return c;
  }
  // Subscriptions are always originating and of kInst. bindId is the binding the subscription
  // names, 0 for none; going active uses it to point a VDN binding back at the subscription.
  BcmPSubsCTX_* newSubs(B_bcsmPic pic, BcmBcsmId bindId = 0) {
    BcmPSubsCTX_* s = nullptr;
    EXPECT_EQ(torqAllocSubsCtx(kClust, kInst, &s), uTrue);
    if (s != nullptr) {
      bcmBcsmInitCtx(s, BCSM_DIR_originate, pic);
      s->mUserBindId = bindId;
    }
    return s;
  }
  // A registered binding gets the Registered state and flag; otherwise it is Registering, which
  // the rebuild on going active counts as unstable and removes. Both addresses and the 600 expiry
  // are fixed, so tests vary only the AOR, contact and instance.
  BcmPBindCTX_* newBind(xui8 inst, const char* aor, const char* contact, bool registered) {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kClust, inst, &b), uTrue);
    if (b == nullptr) return nullptr;
    snprintf(b->mAor, sizeof(b->mAor), "%s", aor);
    snprintf(b->mCanContact, sizeof(b->mCanContact), "%s", contact);
    b->mUEAddr = addr("10.1.1.1", 5060);
    b->mRmtAddr = addr("10.1.1.1", 5060);
    b->mExpires = 600;
    b->mFlags.mRegistered = registered ? 1 : 0;
    b->mBindState = registered ? bcmPRegState_Registered : bcmPRegState_Registering;
    return b;
  }
  // The recorded runs of a context's Disconnect point in call.
  int disconnectRuns(void* ctx, BcmEvtId evt) const {
    // Either Disconnect point counts, so the check holds for originating and terminating contexts
    // alike. For example, the terminating ringing call released once leaves one T_Disconnect run
    // with ReleaseCall, giving 1.
    int n = 0;
    for (const BcmTestPicCall& c : BcmTestPics::sCalls)
      if (c.mCtx == ctx && c.mEvtId == evt && (c.mPic == BCSM_PIC_O_Disconnect || c.mPic == BCSM_PIC_T_Disconnect))
        ++n;
    return n;
  }
  // A context counts as alive when its find function returns uTrue for the id; Ctx is the type of
  // the out pointer that the function fills.
  template <typename F, typename Ctx>
  static bool alive(F find, BcmBcsmId id) {
    Ctx* c = nullptr;
    return find(id, &c) == uTrue;
  }
  static bool callAlive(BcmBcsmId id) { return alive<decltype(&torqFindCallCtx), BcmPCallCTX_>(torqFindCallCtx, id); }
  static bool subsAlive(BcmBcsmId id) { return alive<decltype(&torqFindSubsCtx), BcmPSubsCTX_>(torqFindSubsCtx, id); }
  static bool bindAlive(BcmBcsmId id) { return alive<decltype(&torqFindBindCtx), BcmPBindCTX_>(torqFindBindCtx, id); }
  static bool trAlive(BcmBcsmId id) {
    BcmPTrCTX_* c = nullptr;
    return torqFindTrCtx(id, &c) == uTrue;
  }

  BcmTestFrame* mFrame = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  HaEventStatus mStatus;
};

TEST_F(TorqHa, GoingStandbyKeepsStableContextsForTheMateAndEndsTheRest) {
  ApTestLog log(L_MAJ | L_MIN | L_INFO);
  // Recording the cluster as ACTIVE makes the switch to standby a real change; with STANDBY
  // recorded, the same call only logs that it already is.
  mFrame->mSetClust(0, kClust, haStatus_ACTIVE);
  BcmPCallCTX_* stable = newCall(kInst, BCSM_DIR_originate, BCSM_PIC_O_Active);
  BcmPCallCTX_* ringing = newCall(kInst, BCSM_DIR_terminate, BCSM_PIC_T_Alerting);
  BcmPCallCTX_* foreign = newCall(kOtherInst, BCSM_DIR_originate, BCSM_PIC_O_SendCall);
  BcmPSubsCTX_* subsOk = newSubs(BCSM_PIC_O_Active);
  BcmPSubsCTX_* subsNew = newSubs(BCSM_PIC_O_SelectRoute);
  BcmPBindCTX_* bind = newBind(kInst, "sip:a@ims.example.net", "sip:ue@10.1.1.1:5060", true);
  ASSERT_TRUE(stable && ringing && foreign && subsOk && subsNew && bind);
  // The refresh timer is armed and its id kept, since going standby clears bind->mTimer and the
  // old id is what shows that the timer stopped.
  ASSERT_EQ(torqRegSetTimer(bind, torqRegTimerId_refresh_await, 600), uTrue);
  const xui32 timer = bind->mTimer;
  ASSERT_TRUE(timerRuns(timer, bind->mBindId));
  // Transactions go by cluster, whatever their instance.
  BcmPTrCTX_ *trOwn = nullptr, *trOther = nullptr, *trElse = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, kInst, &trOwn, uFalse), uTrue);
  ASSERT_EQ(torqAllocTrCtx(kClust, kOtherInst, &trOther, uTrue), uTrue);
  ASSERT_EQ(torqAllocTrCtx(kOtherClust, kInst, &trElse, uFalse), uTrue);
  // The ids are kept because freed transactions can only be checked by lookup.
  const BcmBcsmId trOwnId = trOwn->mBcsm.mCtxId, trOtherId = trOther->mBcsm.mCtxId, trElseId = trElse->mBcsm.mCtxId;

  torqHaAct2Sby(&mStatus);

  // The stable call keeps cause 0, so no cause was written. The ringing call is released once with
  // a temporary failure, and the call of kOtherInst is not touched.
  EXPECT_EQ(disconnectRuns(stable, bcmCallEvtId_ReleaseCall), 0);
  EXPECT_EQ(stable->mRelCauseInd.mQ850, 0u);
  EXPECT_EQ(disconnectRuns(ringing, bcmCallEvtId_ReleaseCall), 1);
  EXPECT_EQ(static_cast<xui32>(ringing->mRelCauseInd.mQ850), static_cast<xui32>(CS_TEMPORARY_FAILURE));
  EXPECT_EQ(disconnectRuns(foreign, bcmCallEvtId_ReleaseCall), 0);
  EXPECT_EQ(disconnectRuns(subsOk, bcmSubsEvtId_ReleaseSubs), 0);
  EXPECT_EQ(disconnectRuns(subsNew, bcmSubsEvtId_ReleaseSubs), 1);
  EXPECT_EQ(static_cast<xui32>(subsNew->mRelCauseInd.mQ850), static_cast<xui32>(CS_TEMPORARY_FAILURE));
  // The binding stays for the mate; its timer does not run here any more.
  EXPECT_TRUE(bindAlive(bind->mBindId));
  EXPECT_EQ(bind->mTimer, 0u);
  EXPECT_FALSE(timerRuns(timer, bind->mBindId));
  // Both transactions of cluster 3 go, whichever instance owns them; the one in cluster 4 stays.
  EXPECT_FALSE(trAlive(trOwnId));
  EXPECT_FALSE(trAlive(trOtherId));
  EXPECT_TRUE(trAlive(trElseId));
  // Counts cover instance 2 only. The active and the ringing call give CALLs:2, as 1 stable and 1
  // unstable, and the foreign call is left out. TRANSACTIONs(2) are the two of cluster 3.
  EXPECT_TRUE(log.mHas("@@@ CALLs:2 (STABLE CALLs:1 UNSTABLE CALLs:1) unloaded. (clustId:3 instId:2)")) << log.mText();
  EXPECT_TRUE(log.mHas("@@@ SUBSs:2 (STABLE SUBSs:1 UNSTABLE SUBSs:1) unloaded. (clustId:3 instId:2)"));
  EXPECT_TRUE(log.mHas("@@@ BINDINGs:1 (STABLE BINDINGs:1 UNSTABLE BINDINGs:0) UNLOADED. (clustId:3 instId:2)"));
  EXPECT_TRUE(log.mHas("@@@ TRANSACTIONs(2) unloaded. (clustId:3)"));
}

TEST_F(TorqHa, AChangeThatIsNoneTouchesNothing) {
  // Each row records a status that already is the target: STANDBY or SBY_ALONE before going
  // standby, ACTIVE or ACT_ALONE before going active.
  struct Row {
    HaStatus mRecorded;
    bool mToActive;
    const char* mLine;
  } rows[] = {
      {haStatus_STANDBY, false, "HA STATUS ALREADY STANDBY (clustId:3)"},
      {haStatus_SBY_ALONE, false, "HA STATUS ALREADY STANDBY (clustId:3)"},
      {haStatus_ACTIVE, true, "HA STATUS ALREADY ACTIVE (clustId:3)"},
      {haStatus_ACT_ALONE, true, "HA STATUS ALREADY ACTIVE (clustId:3)"},
  };
  // An unstable call and an unregistered binding are what a real change would end or remove, so
  // their survival shows that the call did nothing.
  BcmPCallCTX_* ringing = newCall(kInst, BCSM_DIR_originate, BCSM_PIC_O_SendCall);
  BcmPBindCTX_* unreg = newBind(kInst, "sip:a@ims.example.net", "sip:ue@10.1.1.1:5060", false);
  ASSERT_TRUE(ringing && unreg);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mLine);
    ApTestLog log(L_INFO | L_DEB2);
    mFrame->mSetClust(0, kClust, r.mRecorded);
    if (r.mToActive)
      torqHaSby2Act(&mStatus);
    else
      torqHaAct2Sby(&mStatus);
    EXPECT_TRUE(log.mHas(r.mLine)) << log.mText();
    // No point in call ran, not even a Disconnect.
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    EXPECT_TRUE(callAlive(ringing->mBcsm.mCtxId));
    EXPECT_TRUE(bindAlive(unreg->mBindId));
  }
  ApTestLog log(L_DEB2);
  // Each direction logs and refuses a null status, giving two "status is NULL" lines and no
  // change.
  torqHaAct2Sby(nullptr);
  torqHaSby2Act(nullptr);
  EXPECT_EQ(log.mCount("status is NULL"), 2);
  EXPECT_TRUE(callAlive(ringing->mBcsm.mCtxId));
}

TEST_F(TorqHa, GoingActiveRebuildsBindingsAndEndsWhatTheSipLayerDidNotConfirm) {
  ApTestLog log(L_MAJ | L_MIN);
  // With STANDBY recorded, going active is a real change.
  mFrame->mSetClust(0, kClust, haStatus_STANDBY);
  const char* aor = "sip:pbx@ims.example.net";
  // Two registrations of one contact: the older one goes.
  BcmPBindCTX_* older = newBind(kInst, aor, "sip:pbx@10.1.1.1:5060", true);
  BcmPBindCTX_* newer = newBind(kInst, aor, "sip:pbx@10.1.1.1:5060", true);
  BcmPBindCTX_* unreg = newBind(kInst, "sip:b@ims.example.net", "sip:b@10.1.1.2:5060", false);
  BcmPBindCTX_* foreign = newBind(kOtherInst, "sip:c@ims.example.net", "sip:c@10.1.1.3:5060", false);
  BcmPBindCTX_* vdn = newBind(kInst, "sip:vdn@ims.example.net", "sip:vdn@10.1.1.4:5060", true);
  ASSERT_TRUE(older && newer && unreg && foreign && vdn);
  // The initial registration times decide which of the two same-contact bindings is older: 100
  // comes before 200.
  older->mBindTime.mInitRegiTime.tv_sec = 100;
  newer->mBindTime.mInitRegiTime.tv_sec = 200;
  // The rebuild turns an expiry of 0 into the 60 s refresh window checked at the end.
  newer->mExpires = 0;
  snprintf(newer->mPAssocURI[0], sizeof(newer->mPAssocURI[0]), "%s", "tel:+15550100");
  newer->mPAssocURICnt = 1;
  vdn->mFlags.mIsVDNRegi = 1;
  const BcmBcsmId olderId = older->mBindId, newerId = newer->mBindId, unregId = unreg->mBindId;
  // Both ids are entered under the AOR, as two live registrations would be.
  ASSERT_EQ(torqInsertPuidHash(aor, kClust, olderId), uTrue);
  ASSERT_EQ(torqInsertPuidHash(aor, kClust, newerId), uTrue);
  BcmPCallCTX_* confirmed = newCall(kInst, BCSM_DIR_originate, BCSM_PIC_O_Active);
  BcmPCallCTX_* half = newCall(kInst, BCSM_DIR_terminate, BCSM_PIC_T_Alerting);
  BcmPSubsCTX_* subsOk = newSubs(BCSM_PIC_O_Active, vdn->mBindId);
  BcmPSubsCTX_* subsNew = newSubs(BCSM_PIC_O_SelectRoute);
  ASSERT_TRUE(confirmed && half && subsOk && subsNew);
  const BcmBcsmId halfId = half->mBcsm.mCtxId, subsNewId = subsNew->mBcsm.mCtxId;

  torqHaSby2Act(&mStatus);

  // Shared memory held registered bindings: the database is not asked.
  EXPECT_FALSE(log.mHas("TORQ_BIND_TBL is NULL")) << log.mText();
  // Instance 2 holds older, newer and the VDN binding as registered, and unreg as unregistered: 3
  // and 1. The binding of kOtherInst is not counted. Once the older duplicate and the unregistered
  // binding go, 2 stable bindings remain.
  EXPECT_TRUE(log.mHas("@@@ STABLE BINDINGs:3 UNSTABLE BINDINGs:1 LOADED. (clustId:3 instId:2)")) << log.mText();
  EXPECT_TRUE(log.mHas("@@@ FIND a same binding"));
  EXPECT_FALSE(bindAlive(olderId));
  EXPECT_FALSE(bindAlive(unregId));
  EXPECT_TRUE(bindAlive(foreign->mBindId));
  ASSERT_TRUE(bindAlive(newerId));
  // The surviving duplicate is Registered, with its expiry raised from 0 to 60 and a running
  // timer.
  EXPECT_EQ(newer->mBindState, bcmPRegState_Registered);
  EXPECT_EQ(newer->mExpires, 60);
  EXPECT_TRUE(timerRuns(newer->mTimer, newerId));
  BcmPPuid2Bind_* e = nullptr;
  // The test never entered the tel URI, so finding it with newerId first shows that the rebuild
  // put the binding's associated URIs into the table.
  ASSERT_EQ(torqGetPuid2Bind("tel:+15550100", kClust, &e), uTrue);
  EXPECT_EQ(e->mBindIdList[0], newerId);
  EXPECT_TRUE(log.mHas("@@@ STALBE BINDINGs:2 (UNSTABLE BINDINGs:1 REMOVED). (clustId:3 instId:2)")) << log.mText();

  // No SIP layer reported the confirmed call: it is ended as abnormal; the
  // half-made call and subscription are cleared at once.
  EXPECT_EQ(disconnectRuns(confirmed, bcmCallEvtId_ReleaseCall), 1);
  EXPECT_EQ(static_cast<xui32>(confirmed->mRelCauseInd.mQ850), static_cast<xui32>(CS_TEMPORARY_FAILURE));
  EXPECT_FALSE(callAlive(halfId));
  EXPECT_EQ(disconnectRuns(subsOk, bcmSubsEvtId_ReleaseSubs), 1);
  EXPECT_FALSE(subsAlive(subsNewId));
  // The subscription still named its binding, so the binding points at it.
  EXPECT_EQ(vdn->mSubsCtxId, subsOk->mBcsm.mCtxId);
  // CALLs(0) means no call was confirmed; VDN BINDINGs(1) counts the one VDN binding.
  EXPECT_TRUE(log.mHas("@@@ CALLs(0) SYNC COMPLETED. (clustId:3 instId:2)"));
  EXPECT_TRUE(log.mHas("@@@ VDN BINDINGs(1) SYNC COMPLETED. (clustId:3 instId:2)"));

  // The restored refresh window is the 60 s given for an expiry of 0.
  bcmTestTick100(600);
  // 600 ticks make the 60 s window: the binding lasts through them and is gone one tick later.
  EXPECT_TRUE(bindAlive(newerId));
  bcmTestTick100(1);
  EXPECT_FALSE(bindAlive(newerId));
}

TEST_F(TorqHa, AVdnBindingWithoutItsSubscriptionSubscribesAgain) {
  mFrame->mSetClust(0, kClust, haStatus_STANDBY);
  BcmPBindCTX_* vdn = newBind(kInst, "sip:vdn@ims.example.net", "sip:vdn@10.1.1.4:5060", true);
  ASSERT_NE(vdn, nullptr);
  vdn->mFlags.mIsVDNRegi = 1;
  // The VDN binding names no subscription before going active. Afterwards, mSubsCtxId names a live
  // subscription that names the binding back.
  vdn->mSubsCtxId = 0;
  torqHaSby2Act(&mStatus);
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqFindSubsCtx(vdn->mSubsCtxId, &s), uTrue);
  EXPECT_EQ(s->mUserBindId, vdn->mBindId);
}

TEST_F(TorqHa, OnlyUnregisteredBindingsSendTheRebuildToTheDatabase) {
  ApTestLog log(L_MAJ | L_MIN);
  // With UNKNOWN recorded, loadBindCtx is called on its own, without the rest of a role change.
  mFrame->mSetClust(0, kClust, haStatus_UNKNOWN);
  BcmPBindCTX_* unreg = newBind(kInst, "sip:b@ims.example.net", "sip:b@10.1.1.2:5060", false);
  ASSERT_NE(unreg, nullptr);
  const BcmBcsmId id = unreg->mBindId;
  EXPECT_EQ(loadBindCtx(kClust, kInst), uTrue);
  // No registered binding: the rows are asked for (here the process has no
  // table object), then the unregistered binding goes.
  EXPECT_TRUE(log.mHas("TORQ_BIND_TBL is NULL")) << log.mText();
  // The unregistered binding is removed even though the rows could not be read, so 0 stable
  // bindings are left and 1 is removed.
  EXPECT_FALSE(bindAlive(id));
  EXPECT_TRUE(log.mHas("@@@ STALBE BINDINGs:0 (UNSTABLE BINDINGs:1 REMOVED). (clustId:3 instId:2)"));
  // With no manager instance, loadBindCtx fails with uFalse; the live manager is put back before
  // the test ends.
  BcmPcscfCtxMgr::sInstance = nullptr;
  EXPECT_EQ(loadBindCtx(kClust, kInst), uFalse);
  BcmPcscfCtxMgr::sInstance = mStore.get();
}

TEST(TorqHaRow, ABindingRestoredFromItsRow) {
  TBL_PREG_BINDING row;
  // The row is zeroed, so fields the test does not set read as empty or 0.
  memset(static_cast<void*>(&row), 0, sizeof(row));
  row.mBindId = 0x123456789ABCull;
  // mAor of the context keeps the first 127 of these characters, as checked below.
  std::string aor = "sip:" + std::string(124, 'a');  // 128 characters: one too many
  snprintf(row.mAor, sizeof(row.mAor), "%s", aor.c_str());
  snprintf(row.mCanContact, sizeof(row.mCanContact), "%s", "sip:ue@10.1.1.1:5060");
  snprintf(row.mIK, sizeof(row.mIK), "%s", "00112233445566778899aabbccddeeff");
  // The list starts with a comma and has an empty item after the fourth URI. The context still
  // gets u4 at index 4 and u15 at 15, so empty items are skipped and the 20 URIs fill 20 slots.
  std::string uris = ",";
  for (int i = 0; i < 20; ++i) uris += "sip:u" + std::to_string(i) + "@x" + (i == 3 ? ",," : ",");
  snprintf(row.mPAssocURI, sizeof(row.mPAssocURI), "%s", uris.c_str());
  row.mPAssocURICnt = 20;
  row.mExpires = 3600;
  row.mBindState = bcmPRegState_Registered;
  row.mFlags.mRegistered = 1;
  row.mUEAddr = addr("10.1.1.1", 5060);

  BcmPBindCTX_ b;
  // Filling the context with 0xA5 exposes every field the function sets or clears. Run-time fields
  // read 0 afterwards, so the function clears them rather than leaving them.
  memset(&b, 0xA5, sizeof(b));
  torqBindCtxFromRow(&row, &b);
  EXPECT_EQ(b.mUsed, uTrue);
  EXPECT_EQ(b.mBindId, row.mBindId);
  EXPECT_EQ(std::string(b.mAor), aor.substr(0, 127));
  EXPECT_STREQ(b.mCanContact, "sip:ue@10.1.1.1:5060");
  EXPECT_STREQ(b.mIK, "00112233445566778899aabbccddeeff");
  EXPECT_EQ(b.mPAssocURICnt, 20);
  EXPECT_STREQ(b.mPAssocURI[0], "sip:u0@x");
  EXPECT_STREQ(b.mPAssocURI[4], "sip:u4@x");
  EXPECT_STREQ(b.mPAssocURI[15], "sip:u15@x");
  EXPECT_EQ(b.mExpires, 3600);
  EXPECT_EQ(b.mBindState, bcmPRegState_Registered);
  EXPECT_STREQ(b.mUEAddr.mHost.mValue, "10.1.1.1");
  EXPECT_EQ(b.mFlags.mRegistered, 1u);
  // A restored binding is marked both synced and loaded from backup.
  EXPECT_EQ(b.mFlags.mIsSynced, 1u);
  EXPECT_EQ(b.mFlags.mLoadFromBackup, 1u);
  EXPECT_EQ(b.mQmimAddr.mRdmID, 15u);
  EXPECT_EQ(b.mQmimAddr.mID, 0u);
  // Nothing of the run-time state comes from a row.
  EXPECT_EQ(b.mTimer, 0u);
  EXPECT_EQ(b.mSubsCtxId, 0u);
  EXPECT_EQ(b.mReplaceBindId, 0u);
  EXPECT_EQ(b.mRxSessId[0], '\0');
  torqBindCtxFromRow(nullptr, &b);  // nothing happens
}

}  // namespace
