// Subscription entry on the subscription manager's fixture (harness stack,
// dialog layer, subscription segment of its own key) with the proxy's
// private store and a recording subscription machine: event ids, NeedSync,
// events without a context, the clearing of a context the run left at
// O_Disconnect and the re-subscription of its binding.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ATrcTestUtil.h"
#include "ApTestLog.h"
#include "BcmUtil.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "SipSubsTestUtil.h"
#include "TorqCtx.h"
#include "TorqSubsIf.h"
#include "TorqTestStore.h"
#include "TorqTrc.h"

namespace {

using namespace substest;

inline void* idPtr(BcmBcsmId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

class TorqSubsEntry : public SubsFixture {
 protected:
  void SetUp() override {
    SubsFixture::SetUp();
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    mF->mInstID = 1;
    snprintf(mF->mMyIP, sizeof(mF->mMyIP), "%s", "198.51.100.1");
    torqTestStoreParam(&mParam, static_cast<xui32>(mStoreKeys.mNew()), 4, 2, 4, 1);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    BcmTestPics::sReset();
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable), uTrue);
  }
  void TearDown() override {
    for (const BcmTestPicCall& c : BcmTestPics::sCalls) {
      BcmPSubsCTX_* ctx = static_cast<BcmPSubsCTX_*>(c.mCtx);
      if (ctx->mUsed == uTrue) torqFreeSubsCtx(ctx);
    }
    BcmTestPics::sReset();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    mF->mSipEntity = nullptr;
    bcmTestFrame();
    SubsFixture::TearDown();
  }
  // A subscription of the manager carrying a new context at pic.
  BcmPSubsCTX_* mBound(SipSubsId* pId, B_bcsmPic pic, const std::string& callId) {
    *pId = create(callId);
    BcmPSubsCTX_* ctx = nullptr;
    EXPECT_EQ(torqAllocSubsCtx(1, 1, &ctx), uTrue);
    if (ctx == nullptr || *pId == 0) return nullptr;
    bcmBcsmInitCtx(ctx, BCSM_DIR_originate, pic);
    ctx->mLegId = *pId;
    EXPECT_EQ(sipSubsSetUserPtr(*pId, idPtr(ctx->mBcsm.mCtxId)), sipRtn_OK);
    return ctx;
  }
  SipSubsEvt mEvt(SipSubsEvtId id) {
    SipSubsEvt e;
    memset(&e, 0, sizeof(e));
    e.evtId = id;
    return e;
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mStoreKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

TEST_F(TorqSubsEntry, EventIdsNeedSyncAndSubscribed) {
  SipSubsId id = 0;
  BcmPSubsCTX_* ctx = mBound(&id, BCSM_PIC_O_Active, "se-1@198.51.100.1");
  ASSERT_NE(ctx, nullptr);
  struct Case {
    SipSubsEvtId mIn;
    BcmEvtId mOut;
  } cases[] = {{sipSubsEvtId_SubsAccepted, bcmSubsEvtId_SubsAccepted},
               {sipSubsEvtId_Notified, bcmSubsEvtId_Notified},
               {sipSubsEvtId_RefreshSubsExpired, bcmSubsEvtId_RefreshSubsExpired},
               {sipSubsEvtId_Subscribed, 0x400000011ull}};
  for (const Case& c : cases) {
    BcmTestPics::sCalls.clear();
    SipSubsEvt e = mEvt(c.mIn);
    torqSubsEvtRcvHdlr(id, e, 0, nullptr, nullptr, 0);
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u) << c.mIn;
    EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, c.mOut);
    EXPECT_EQ(BcmTestPics::sCalls[0].mCtx, ctx);
    ASSERT_TRUE(BcmTestPics::sCalls[0].mEvtInfo.has_value());
    const BcmEvtInfo_* info = &*BcmTestPics::sCalls[0].mEvtInfo;
    EXPECT_EQ(info->mChosen, static_cast<xui32>(bcmEvtInfo_SipSubs_Chosen));
    EXPECT_EQ(info->u.mSipSubs.mSubsId, id);
    EXPECT_EQ(info->u.mSipSubs.mBindId, 0u);
  }
  // NeedSync only clears the flag.
  BcmTestPics::sCalls.clear();
  ctx->mFlags.mNeedSyncFS = 1;
  torqSubsEvtRcvHdlr(id, mEvt(sipSubsEvtId_NeedSync), 0, nullptr, nullptr, 0);
  EXPECT_EQ(ctx->mFlags.mNeedSyncFS, 0u);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
}

// A subscription whose context is gone (or never was) is ended in the
// manager without running anything.
TEST_F(TorqSubsEntry, EventWithoutContextEndsTheSubscription) {
  SipSubsId bare = create("se-2@198.51.100.1");
  ASSERT_NE(bare, 0u);
  SipSubsId id = 0;
  BcmPSubsCTX_* ctx = mBound(&id, BCSM_PIC_O_Active, "se-3@198.51.100.1");
  ASSERT_NE(ctx, nullptr);
  torqFreeSubsCtx(ctx);
  ApTestLog log(L_MIN);
  torqSubsEvtRcvHdlr(bare, mEvt(sipSubsEvtId_Notified), 0, nullptr, nullptr, 0);
  torqSubsEvtRcvHdlr(id, mEvt(sipSubsEvtId_Notified), 0, nullptr, nullptr, 0);
  EXPECT_EQ(log.mCount("FAIL torqFindSubsCtx"), 2);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  EXPECT_EQ(row(bare), nullptr);
  EXPECT_EQ(row(id), nullptr);
  torqSubsEvtRcvHdlr(0, mEvt(sipSubsEvtId_Notified), 0, nullptr, nullptr, 0);
  EXPECT_TRUE(log.mHas("SipSubsId is invalid"));
}

// A run that leaves the context at O_Disconnect clears it; with
// mNeedToReSubs its binding subscribes anew, without it nothing starts.
TEST_F(TorqSubsEntry, DisconnectClearsAndResubscribesOnlyWhenAsked) {
  BcmPBindCTX_* bind = nullptr;
  ASSERT_EQ(torqAllocBindCtx(1, 1, &bind), uTrue);
  const BcmBcsmId bindId = bind->mBindId;
  snprintf(bind->mAor, sizeof(bind->mAor), "%s", "sip:pbx@ims.example.net");
  BcmTestPics::sAct[BCSM_PIC_O_Active] = BcmTestPics::sGoTo(BCSM_PIC_O_Disconnect);
  for (bool resubs : {false, true}) {
    SCOPED_TRACE(resubs ? "re-subscribe" : "no re-subscription");
    SipSubsId id = 0;
    BcmPSubsCTX_* ctx = mBound(&id, BCSM_PIC_O_Active, resubs ? "se-4@198.51.100.1" : "se-5@198.51.100.1");
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId ctxId = ctx->mBcsm.mCtxId;
    ctx->mUserBindId = bindId;
    ctx->mFlags.mNeedToReSubs = resubs ? 1 : 0;
    bind->mSubsCtxId = ctxId;
    BcmTestPics::sCalls.clear();
    torqSubsEvtRcvHdlr(id, mEvt(sipSubsEvtId_Terminated), 0, nullptr, nullptr, 0);
    BcmPSubsCTX_* found = nullptr;
    EXPECT_EQ(torqFindSubsCtx(ctxId, &found), uFalse);
    EXPECT_EQ(row(id), nullptr);
    if (!resubs) {
      EXPECT_EQ(BcmTestPics::sCalls.size(), 2u);  // O_Active, then O_Disconnect
      EXPECT_EQ(bind->mSubsCtxId, ctxId);
      continue;
    }
    // The successor ran its first event and is the binding's now.
    ASSERT_EQ(BcmTestPics::sCalls.size(), 3u);
    EXPECT_EQ(BcmTestPics::sCalls[2].mEvtId, static_cast<BcmEvtId>(bcmSubsEvtId_InitiateSubs));
    EXPECT_NE(bind->mSubsCtxId, ctxId);
    ASSERT_EQ(torqFindSubsCtx(bind->mSubsCtxId, &found), uTrue);
    EXPECT_EQ(found->mUserBindId, bindId);
  }
}

// A subscription is matched on its calling identity first, then on the
// called one; the report carries the context's jobs and its subscription.
TEST_F(TorqSubsEntry, TraceMatchesTheCalledIdentityToo) {
  SipSubsId id = 0;
  BcmPSubsCTX_* ctx = mBound(&id, BCSM_PIC_O_Active, "se-6@198.51.100.1");
  ASSERT_NE(ctx, nullptr);
  snprintf(ctx->mCallingURI, sizeof(ctx->mCallingURI), "%s", "sip:pcscf.example.net");
  snprintf(ctx->mCalledURI, sizeof(ctx->mCalledURI), "%s", "sip:pbx@ims.example.net");
  ctx->mTrcJobs.mask = 71;
  trctest::VaskFile vf;
  trctest::Agent agent(16);
  std::string text = "NOTIFY sip:pcscf@198.51.100.1:5060 SIP/2.0\r\nCSeq: 1 NOTIFY\r\n\r\n";
  SipTraceInfo t;
  memset(&t, 0, sizeof(t));
  t.mEncMsg = &text[0];
  t.mEncMsgLen = static_cast<xui32>(text.size());
  bcmUtilSetSipAddress(&t.mTpInfo.mLocalAddr, "198.51.100.1", 5060, ipVer_v4);
  bcmUtilSetSipAddress(&t.mTpInfo.mRemoteAddr, "192.0.2.7", 5070, ipVer_v4);
  torqSubsTrcHdlr(id, t);  // no job yet
  ATrcData job = trctest::job(3000002, "sip:pbx", PROTO_SIP, 70);
  ASSERT_NE(agent->mSet(&job), nullptr);
  t.mIsRetrans = uTrue;
  torqSubsTrcHdlr(id, t);
  std::vector<vask::Record> r;
  for (const vask::Record& rec : vf.records())
    if (rec.kind == "trace") r.push_back(rec);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].num("job"), 71);
  EXPECT_EQ(r[0]["brief"], "NOTIFY sip:pcscf@198.51.100.1:5060 SIP/2.0");
  EXPECT_EQ(r[0]["src"], "192.0.2.7:5070");
  EXPECT_EQ(r[0].num("dir"), DIR_RECV);
  EXPECT_EQ(sipSubsTerm(id), sipRtn_OK);
}

}  // namespace
