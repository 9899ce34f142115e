// Subscription contexts started and ended around the real subscription
// manager (relay-mode stack, dialog layer) with a private context store and
// a recording subscription machine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "SipHarness.h"
#include "SipSubsTestUtil.h"
#include "TorqCtx.h"
#include "TorqSubsLib.h"
#include "TorqTestStore.h"

namespace {

constexpr xui8 kClust = 3;
constexpr xui32 kSubsSlots = 2;

class TorqSubsLib : public substest::SubsFixture {
 protected:
  // The recording table is reset before the engine is given it, and the store exists before any
  // binding is allocated; the binding's AOR is what later shows up as the context's request URI.
  void SetUp() override {
    substest::SubsFixture::SetUp();
    BcmTestFrame* f = bcmTestFrame();
    BcmTestPics::sReset();
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable, 10), uTrue);
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, kSubsSlots, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    ASSERT_EQ(torqAllocBindCtx(kClust, 0, &mBind), uTrue);
    snprintf(mBind->mAor, sizeof(mBind->mAor), "%s", "sip:pbx@ims.example.com");
    snprintf(mBind->mServiceRte, sizeof(mBind->mServiceRte), "%s", "<sip:scscf@ims.example.com;lr>");
  }
  // The store is destroyed before its static instance pointer is cleared, so no later test reaches
  // a freed store through it.
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    bcmTestFrame();
    substest::SubsFixture::TearDown();
  }
  // Every subscription slot can still be taken (then given back): nothing
  // was left allocated.
  void expectAllSlotsFree() {
    // Taking all kSubsSlots slots succeeds only if none leaked; freeing them again leaves the
    // table as it was, so the check can be repeated inside a loop.
    BcmPSubsCTX_* got[kSubsSlots] = {};
    for (auto& s : got) EXPECT_EQ(torqAllocSubsCtx(kClust, 0, &s), uTrue);
    for (auto* s : got) torqFreeSubsCtx(s);
  }

  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  BcmPBindCTX_* mBind = nullptr;
};

// One machine call in O_Null with InitiateSubs and no event info; the id handed back finds the
// same context the machine was given and encodes the subscription type and kClust.
TEST_F(TorqSubsLib, InitiateRunsTheMachineAndHandsBackTheId) {
  xui64 id = 0;
  ASSERT_EQ(torqSubsInitiate(mBind->mBindId, "reg", &id), uTrue);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  const BcmTestPicCall& c = BcmTestPics::sCalls[0];
  EXPECT_EQ(c.mPic, BCSM_PIC_O_Null);
  EXPECT_EQ(c.mDir, BCSM_DIR_originate);
  EXPECT_EQ(c.mEvtId, static_cast<BcmEvtId>(bcmSubsEvtId_InitiateSubs));
  EXPECT_FALSE(c.mEvtInfo.has_value());
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqFindSubsCtx(id, &s), uTrue);
  EXPECT_EQ(c.mCtx, s);
  EXPECT_EQ(bcmUtilGetBcsmType(id), BCSM_TYPE_subs);
  EXPECT_EQ(bcmUtilGetClustId(id), kClust);
  EXPECT_EQ(s->mUserBindId, mBind->mBindId);
  EXPECT_STREQ(s->mEvent, "reg");
  EXPECT_STREQ(s->mReqURI, "sip:pbx@ims.example.com");
  // No output pointer: the context is still started.
  ASSERT_EQ(torqSubsInitiate(mBind->mBindId, "reg", nullptr), uTrue);
  EXPECT_EQ(BcmTestPics::sCalls.size(), 2u);
}

TEST_F(TorqSubsLib, InitiateThatCannotStartLeavesNoContextAndNoId) {
  // The id of a binding that was allocated and then freed, so looking it up fails inside the
  // initiate.
  const BcmBcsmId gone = [&] {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
    const BcmBcsmId id = b->mBindId;
    torqFreeBindCtx(id);
    return id;
  }();
  struct Case {
    const char* mWhat;
    xui64 mBindId;
    const char* mPkg;
    const char* mLine;
  } cases[] = {
      {"binding id 0", 0, "reg", "bindId is zero"},
      {"empty package", mBind->mBindId, "", "evtPkg is NULL or null value"},
      {"no package", mBind->mBindId, nullptr, "evtPkg is NULL or null value"},
      {"unknown binding", gone, "reg", "FAIL torqAllocSubsCtx"},
  };
  // The id starts at 77 so each case shows that a failed initiate leaves the output untouched,
  // runs no machine and leaks no slot.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(L_MIN | L_MAJ);
    xui64 id = 77;
    EXPECT_EQ(torqSubsInitiate(c.mBindId, c.mPkg, &id), uFalse);
    EXPECT_EQ(id, 77u);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    expectAllSlotsFree();
  }
  // A full table.
  BcmPSubsCTX_* held[kSubsSlots] = {};
  // With every slot held, the initiate's own allocation fails.
  for (auto& s : held) ASSERT_EQ(torqAllocSubsCtx(kClust, 0, &s), uTrue);
  xui64 id = 77;
  EXPECT_EQ(torqSubsInitiate(mBind->mBindId, "reg", &id), uFalse);
  EXPECT_EQ(id, 77u);
  for (auto* s : held) torqFreeSubsCtx(s);
}

TEST_F(TorqSubsLib, InitiateWhoseRunAlreadyEndedStoresNothing) {
  // The routing query could not be sent: the machine went to O_Disconnect
  // and stopped there, or its handler freed the context on the way.
  struct Case {
    const char* mWhat;
    // The O_Null action sends the machine on to O_Disconnect; the O_Disconnect action is empty in
    // the first case and in the second also frees the context, so the initiate must not touch it
    // after the run.
    std::function<void(BcsmEvent_*)> mNullAct;
    std::function<void(BcsmEvent_*)> mDiscAct;
  } cases[] = {
      {"stopped in O_Disconnect", BcmTestPics::sGoTo(BCSM_PIC_O_Disconnect), nullptr},
      {"freed in O_Disconnect", BcmTestPics::sGoTo(BCSM_PIC_O_Disconnect),
       [](BcsmEvent_* e) {
         BcmBcsm::mIsBasicTransition(e);
         torqFreeSubsCtx(static_cast<BcmPSubsCTX_*>(e->mCTXp));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmTestPics::sReset();
    BcmTestPics::sAct[BCSM_PIC_O_Null] = c.mNullAct;
    BcmTestPics::sAct[BCSM_PIC_O_Disconnect] = c.mDiscAct;
    mBind->mSubsCtxId = 0;
    EXPECT_EQ(torqSubsInitiate(mBind->mBindId, "reg", &mBind->mSubsCtxId), uFalse);
    EXPECT_EQ(mBind->mSubsCtxId, 0u);
    // Exactly O_Null then O_Disconnect ran; the run ended there rather than stopping in a waiting
    // point.
    ASSERT_EQ(BcmTestPics::sCalls.size(), 2u);
    EXPECT_EQ(BcmTestPics::sCalls[1].mPic, BCSM_PIC_O_Disconnect);
    expectAllSlotsFree();
  }
}

TEST_F(TorqSubsLib, ClearEndsTheManagersSubscriptionAndFreesTheContext) {
  const SipSubsId leg = create();
  ASSERT_NE(substest::row(leg), nullptr);
  const size_t sentBefore = g_sipHarnessRelayed.size();
  xui64 id = 0;
  ASSERT_EQ(torqSubsInitiate(mBind->mBindId, "reg", &id), uTrue);
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqFindSubsCtx(id, &s), uTrue);
  // Attach the manager subscription created by create() so Clear has a leg to end.
  s->mLegId = leg;
  // A running context timer must not outlive the slot it points at.
  ASSERT_EQ(bcmBcsmSetTimer(s, BCSM_TIMER_NrcQeury, nullptr), uTrue);
  const xui32 tm = s->mBcsm.mTimerId;
  ASSERT_EQ(substest::timerMs(tm), 5000);
  ApTestLog log(L_DEB1);
  // Clear stops the context timer (timerMs becomes -1), removes the leg's manager row without
  // sending anything, and frees the slot.
  torqSubsClear(s);
  EXPECT_EQ(substest::timerMs(tm), -1);
  EXPECT_TRUE(log.mHas("OK termination of leg(subsId:0x")) << log.mText();
  EXPECT_EQ(substest::row(leg), nullptr);
  EXPECT_EQ(g_sipHarnessRelayed.size(), sentBefore);  // no un-SUBSCRIBE
  EXPECT_NE(torqFindSubsCtx(id, &s), uTrue);
  expectAllSlotsFree();

  // Without a SIP subscription only the context goes.
  ASSERT_EQ(torqSubsInitiate(mBind->mBindId, "reg", &id), uTrue);
  ASSERT_EQ(torqFindSubsCtx(id, &s), uTrue);
  torqSubsClear(s);
  EXPECT_NE(torqFindSubsCtx(id, &s), uTrue);
  expectAllSlotsFree();
  // A null context must be accepted without effect.
  torqSubsClear(nullptr);
}

TEST_F(TorqSubsLib, TermLegForgetsTheLegAndEndsItOnlyWhenAsked) {
  const SipSubsId leg = create();
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqAllocSubsCtx(kClust, 0, &s), uTrue);
  s->mLegId = leg;
  torqSubsTermLeg(s, uFalse);
  EXPECT_EQ(s->mLegId, 0u);
  EXPECT_NE(substest::row(leg), nullptr);
  s->mLegId = leg;
  torqSubsTermLeg(s, uTrue);
  EXPECT_EQ(s->mLegId, 0u);
  EXPECT_EQ(substest::row(leg), nullptr);
  torqSubsTermLeg(s, uTrue);  // nothing left to end
  EXPECT_EQ(s->mLegId, 0u);
  ApTestLog log(L_MIN);
  // A null context is only logged.
  torqSubsTermLeg(nullptr, uTrue);
  EXPECT_TRUE(log.mHas("pSubsCtx is NULL"));
  torqFreeSubsCtx(s);
}

TEST_F(TorqSubsLib, TerminateRunsReleaseFromDisconnectOnlyOnce) {
  xui64 id = 0;
  ASSERT_EQ(torqSubsInitiate(mBind->mBindId, "reg", &id), uTrue);
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqFindSubsCtx(id, &s), uTrue);
  // Forcing O_Active lets the recorded call show the transition came from there (mPicPrev).
  s->mBcsm.mBcsmPic = BCSM_PIC_O_Active;
  // Drop the initiate's own call so the counts below start at zero.
  BcmTestPics::sCalls.clear();

  // Only ReleaseSubs drives the machine; other events are ignored.
  torqSubsTerminate(s, bcmSubsEvtId_Terminated);  // another event: nothing
  EXPECT_TRUE(BcmTestPics::sCalls.empty());

  torqSubsTerminate(s, bcmSubsEvtId_ReleaseSubs);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  const BcmTestPicCall& c = BcmTestPics::sCalls[0];
  EXPECT_EQ(c.mPic, BCSM_PIC_O_Disconnect);
  EXPECT_EQ(c.mResultIn, RES_basicTransition);
  EXPECT_EQ(c.mPicPrev, BCSM_PIC_O_Active);
  EXPECT_EQ(c.mEvtId, static_cast<BcmEvtId>(bcmSubsEvtId_ReleaseSubs));
  EXPECT_FALSE(c.mEvtInfo.has_value());
  EXPECT_EQ(s->mBcsm.mBcsmPic, BCSM_PIC_O_Disconnect);
  EXPECT_EQ(torqFindSubsCtx(id, &s), uTrue);  // still allocated

  torqSubsTerminate(s, bcmSubsEvtId_ReleaseSubs);  // already there
  EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
  torqSubsTerminate(nullptr, bcmSubsEvtId_ReleaseSubs);
  torqSubsClear(s);
}

}  // namespace
