// A binding's one timer on the 100 ms wheel (driven by ticks), the removal
// of a binding with everything that names it, and the distributor's
// registration notices as the fake distributor receives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "SldcTestUtil.h"
#include "TorqRegTestUtil.h"

namespace {

using torqregtest::addr;
using torqregtest::BindFixture;
using torqregtest::timerOf;
using torqregtest::timerRuns;

constexpr xui32 kLevels = L_MIN | L_MAJ | L_INFO | L_DEB2 | L_DEB3;

class TorqRegTimer : public BindFixture {};

TEST_F(TorqRegTimer, ArmingTwiceLeavesOneTimerAndZeroArmsNothing) {
  BcmPBindCTX_* b = newBind();
  const BcmBcsmId id = b->mBindId;
  ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_reg_await, 5), uTrue);
  const xui32 first = b->mTimer;
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(timerRuns(first, id));
  EXPECT_EQ(timerOf(first).mRemainRpt, 1);

  // Zero and NULL are refused and leave the running timer as it is.
  ApTestLog log(kLevels);
  EXPECT_EQ(torqRegSetTimer(b, torqRegTimerId_refresh_await, 0), uFalse);
  EXPECT_EQ(torqRegSetTimer(nullptr, torqRegTimerId_refresh_await, 5), uFalse);
  EXPECT_EQ(b->mTimer, first);
  EXPECT_TRUE(timerRuns(first, id));
  EXPECT_TRUE(log.mHas("expires is zero")) << log.mText();

  ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_refresh_await, 10), uTrue);
  const xui32 second = b->mTimer;
  EXPECT_NE(second, first);
  EXPECT_FALSE(timerRuns(first, id));  // the first one is gone
  EXPECT_TRUE(log.mHas("OK bkTTmSet(bindId:0x"));
  EXPECT_TRUE(log.mHas("TorqRegTimerId:torqRegTimerId_refresh_await expires:10)"));

  // Five seconds pass without a removal: only the 10 s timer runs.
  bcmTestTick100(60);
  EXPECT_TRUE(exists(id));
  bcmTestTick100(50);
  EXPECT_FALSE(exists(id));

  // Cancel clears mTimer only for the binding's own timer.
  BcmPBindCTX_* c = newBind("sip:carol@ims.example.net");
  ASSERT_EQ(torqRegSetTimer(c, torqRegTimerId_reg_await, 1), uTrue);
  const xui32 t = c->mTimer;
  torqRegCancelTimer(c);
  EXPECT_EQ(c->mTimer, 0u);
  EXPECT_FALSE(timerRuns(t, c->mBindId));
  bcmTestTick100(20);
  EXPECT_TRUE(exists(c->mBindId));
  torqRegCancelTimer(nullptr);
}

// A kept mTimer that is not this binding's own timer (copied from another
// binding as a restored row may carry it, already fired, never issued) is
// neither cancelled nor cleared.
TEST_F(TorqRegTimer, ForeignOrStaleIdsAreLeftAlone) {
  BcmPBindCTX_* a = newBind("sip:a@ims.example.net");
  BcmPBindCTX_* other = newBind("sip:b@ims.example.net");
  ASSERT_EQ(torqRegSetTimer(other, torqRegTimerId_refresh_await, 30), uTrue);
  BcmPBindCTX_* gone = newBind("sip:c@ims.example.net");
  ASSERT_EQ(torqRegSetTimer(gone, torqRegTimerId_reg_await, 1), uTrue);
  const xui32 fired = gone->mTimer;
  const BcmBcsmId goneId = gone->mBindId;
  bcmTestTick100(12);
  ASSERT_FALSE(exists(goneId));

  struct Case {
    const char* mWhat;
    xui32 mTimer;
    const char* mLine;
  } cases[] = {
      {"another binding's timer", other->mTimer, "invalid user ptr(0x"},
      {"a timer that fired", fired, "FAIL bkTTmGetUserTTm"},
      {"an id never issued", 0x7FFFFF01u, "FAIL bkTTmGetUserTTm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(kLevels);
    a->mTimer = c.mTimer;
    torqRegCancelTimer(a);
    EXPECT_EQ(a->mTimer, c.mTimer);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    // Re-arming does not cancel it either; the new timer is a's own.
    a->mTimer = c.mTimer;
    ASSERT_EQ(torqRegSetTimer(a, torqRegTimerId_refresh_await, 40), uTrue);
    EXPECT_TRUE(timerRuns(a->mTimer, a->mBindId));
    torqRegCancelTimer(a);
  }
  EXPECT_TRUE(timerRuns(other->mTimer, other->mBindId));
}

// An expiry from 4,294,968 s on overflowed a 32-bit millisecond product
// and removed a live binding within a second.
TEST_F(TorqRegTimer, LongExpiriesArmTheirFullTime) {
  struct Case {
    xui32 mSec;
  } cases[] = {{3632}, {4294968}, {4294936 + 32}, {86400 * 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mSec);
    BcmPBindCTX_* b = newBind();
    ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_refresh_await, c.mSec), uTrue);
    EXPECT_EQ(timerOf(b->mTimer).mGivenTimeMsec, static_cast<BkTTmMsec64>(c.mSec) * 1000);
    bcmTestTick100(10);
    EXPECT_TRUE(exists(b->mBindId));
    torqRegDelBind(b, uFalse);
  }
  // Beyond the wheel's reach: refused, no timer.
  BcmPBindCTX_* b = newBind();
  ApTestLog log(kLevels);
  EXPECT_EQ(torqRegSetTimer(b, torqRegTimerId_refresh_await, 0xFFFFFFFFu), uFalse);
  EXPECT_EQ(b->mTimer, 0u);
  EXPECT_TRUE(log.mHas("FAIL bkTTmSet(bindId:0x")) << log.mText();
}

// Removal drops every trace of the binding: its association under the
// address pair it was inserted with (a UE behind NAT here), its timer, its
// public-user-id entries and its database row.
TEST_F(TorqRegTimer, ExpiryRemovesTheBindingAndWhatNamesIt) {
  BcmPBindCTX_* b = newBind("sip:alice@ims.example.net", "192.168.0.7", "203.0.113.9", 5062,
                            bcmPRegState_Registered);
  const BcmBcsmId id = b->mBindId;
  b->mPAssocURICnt = 2;
  snprintf(b->mPAssocURI[0], sizeof(CscfURI), "%s", "sip:alice@ims.example.net");
  snprintf(b->mPAssocURI[1], sizeof(CscfURI), "%s", "tel:+15550100");
  b->mFlags.mAorInAssocURI = 1;
  b->mFlags.mRegistered = 1;
  for (const char* p : {"sip:alice@ims.example.net", "tel:+15550100"}) ASSERT_EQ(torqInsertPuidHash(p, kClust, id), uTrue);
  ASSERT_EQ(torqInsertIPAssocHash("192.168.0.7", "203.0.113.9", kClust, id), uTrue);
  // A second binding of the same user stays filed.
  BcmPBindCTX_* keep = newBind("sip:alice@ims.example.net", "10.9.9.9", "10.9.9.9");
  ASSERT_EQ(torqInsertPuidHash("sip:alice@ims.example.net", kClust, keep->mBindId), uTrue);
  torqSyncBindCtx(b, TORQ_SYNC_INSERT);
  ASSERT_TRUE(b->mFlags.mIsSynced);
  ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_reg_await, 5), uTrue);

  ApTestLog log(kLevels);
  bcmTestTick100(50);
  EXPECT_TRUE(exists(id));
  bcmTestTick100(1);
  EXPECT_FALSE(exists(id));
  BcmPIPAssocInfo_* ip = nullptr;
  EXPECT_EQ(torqGetIPAssocInfo("192.168.0.7", "203.0.113.9", kClust, &ip), uFalse);
  EXPECT_FALSE(puidNames("sip:alice@ims.example.net", id));
  EXPECT_TRUE(puidNames("sip:alice@ims.example.net", keep->mBindId));
  BcmPPuid2Bind_* e = nullptr;
  EXPECT_EQ(torqGetPuid2Bind("tel:+15550100", kClust, &e), uFalse);
  EXPECT_EQ(log.mCount("  DEL...clustId"), 1) << log.mText();
  // Without a registration notice before, none is withdrawn.
  EXPECT_FALSE(log.mHas("sldSend(sldMsgTypeReg) fail"));

  // An expiry whose binding is gone, or a record without a binding id,
  // changes nothing.
  BkTTm t;
  memset(&t, 0, sizeof(t));
  t.mUserPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  EXPECT_EQ(torqRegHandleTimer(&t), uFalse);
  t.mUserPtr = nullptr;
  EXPECT_EQ(torqRegHandleTimer(&t), uFalse);
  EXPECT_EQ(torqRegHandleTimer(nullptr), uFalse);
  EXPECT_TRUE(exists(keep->mBindId));
}

TEST_F(TorqRegTimer, RemovalIsHarmlessTwiceAndKeepsTheRowOnHaUnload) {
  BcmPBindCTX_* b = newBind();
  const BcmBcsmId id = b->mBindId;
  ASSERT_EQ(torqInsertPuidHash(b->mAor, kClust, id), uTrue);
  torqSyncBindCtx(b, TORQ_SYNC_INSERT);
  ApTestLog log(kLevels);
  torqRegDelBind(b, uTrue);  // HA unload: the row stays
  EXPECT_FALSE(exists(id));
  EXPECT_FALSE(puidNames(b->mAor, id));
  EXPECT_EQ(log.mCount("  DEL...clustId"), 0);
  torqRegDelBind(b, uFalse);  // freed already: nothing
  torqRegDelBind(id, uFalse);
  torqRegDelBind(static_cast<BcmBcsmId>(0), uFalse);
  torqRegDelBind(static_cast<BcmPBindCTX_*>(nullptr), uFalse);
  EXPECT_EQ(log.mCount("  DEL...clustId"), 0);
  EXPECT_TRUE(log.mHas("FAIL torqFindBindCtx")) << log.mText();

  // By id, with the row.
  BcmPBindCTX_* c = newBind();
  torqSyncBindCtx(c, TORQ_SYNC_INSERT);
  const BcmBcsmId cid = c->mBindId;
  torqRegDelBind(cid, uFalse);
  EXPECT_FALSE(exists(cid));
  EXPECT_EQ(log.mCount("  DEL...clustId"), 1);
}

TEST_F(TorqRegTimer, NoticesWithoutADistributorFail) {
  const SipAddress a = addr("10.1.1.1", 5060);
  ApTestLog log(kLevels);
  EXPECT_EQ(torqNotiReg2Sld(kClust, &a), uFalse);
  EXPECT_EQ(torqNotiDeReg2Sld(kClust, &a), uFalse);
  EXPECT_EQ(log.mCount("sldSend(sldMsgTypeReg) fail. err(1:"), 2) << log.mText();
  EXPECT_EQ(torqNotiReg2Sld(kClust, nullptr), uFalse);
  EXPECT_EQ(torqNotiDeReg2Sld(kClust, nullptr), uFalse);
  EXPECT_EQ(log.mCount("sldSend(sldMsgTypeReg) fail"), 2);
  EXPECT_STREQ(STR_TorqRegTimerId(torqRegTimerId_reg_await), "torqRegTimerId_reg_await");
  EXPECT_STREQ(STR_TorqRegTimerId(torqRegTimerId_max), "unknown TorqRegTimerId");
}

// ---------------------------------------------------------------------------
// Against the fake distributor (a site of its own: plsm and hamgr).

class TorqRegSld : public sldctest::SldcFixture {
 protected:
  static constexpr xui8 kClust = 3;
  static constexpr xui8 kInst = 2;
  void SetUp() override {
    bcmTestWorld();
    ASSERT_NO_FATAL_FAILURE(startInService(1));
    mF = bcmTestFrame();
    mF->mSldcEntity = mClient;
    mF->mSldcService = uTrue;
    mF->mNrcService = uTrue;
    mF->mInstID = kInst;
    g_TorqMain.mBindTbl = nullptr;
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    mF->mSldcEntity = nullptr;
    SldcFixture::TearDown();
  }
  std::vector<sldctest::Frame> mTake(xi32 type, size_t want) {
    run([&] { return mFake.frames(type).size() >= want; });
    settle(50);
    std::vector<sldctest::Frame> got = mFake.frames(type);
    mFake.mFrames.clear();
    return got;
  }
  static std::string subsOf(const sldctest::Frame& f) {
    SldReg r;
    memset(&r, 0, sizeof(r));
    memcpy(&r, f.mBody.data(), f.mBody.size() < sizeof(r) ? f.mBody.size() : sizeof(r));
    return std::string(r.mSubs, strnlen(r.mSubs, sizeof(r.mSubs)));
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

TEST_F(TorqRegSld, NoticesAndTheWithdrawalAtExpiry) {
  mTake(sldMsgTypeReg, 0);
  const SipAddress a = addr("203.0.113.9", 5062);
  ASSERT_EQ(torqNotiReg2Sld(kClust, &a), uTrue);
  std::vector<sldctest::Frame> reg = mTake(sldMsgTypeReg, 1);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].wireLen(), 152u);
  EXPECT_EQ(reg[0].mHead.mLen, 128u);
  EXPECT_EQ(reg[0].mHead.mUserIdx, 0u);
  EXPECT_EQ(reg[0].mHead.mSrc.mVC, kClust);
  EXPECT_EQ(reg[0].mHead.mSrc.mInst, kInst);
  EXPECT_EQ(subsOf(reg[0]), "203.0.113.9/5062");

  // A binding the distributor was told of lapses: the address is withdrawn.
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(kClust, kInst, &b), uTrue);
  const BcmBcsmId id = b->mBindId;
  snprintf(b->mAor, sizeof(b->mAor), "%s", "sip:alice@ims.example.net");
  b->mRmtAddr = addr("198.51.100.4", 5070);
  b->mFlags.mNotiReg2Sld = 1;
  ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_refresh_await, 1), uTrue);
  tick(10);
  EXPECT_EQ(mFake.frames(sldMsgTypeDereg).size(), 0u);
  tick(2);
  std::vector<sldctest::Frame> dereg = mTake(sldMsgTypeDereg, 1);
  ASSERT_EQ(dereg.size(), 1u);
  EXPECT_EQ(dereg[0].wireLen(), 152u);
  EXPECT_EQ(dereg[0].mHead.mSrc.mVC, kClust);
  EXPECT_EQ(subsOf(dereg[0]), "198.51.100.4/5070");
  BcmPBindCTX_* none = nullptr;
  EXPECT_EQ(torqFindBindCtx(id, &none), uFalse);
}

}  // namespace
